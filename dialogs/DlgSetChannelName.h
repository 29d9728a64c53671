#pragma once
#include "dialogs/CurrentSelection.h"

#include <QDialog>

class QLineEdit;

// The modal "修改通道名称" dialog: a new name for a channel, written on OK. Escape does
// nothing; Enter runs OK.
class CDlgSetChannelName : public QDialog {
    Q_OBJECT
public:
    CDlgSetChannelName(ChannelRef channel, QWidget* parent);

    // Rejected at once, without showing, when there is no channel.
    int exec() override;

    QLineEdit* m_edName;

public slots:
    void OnOK();

private:
    ChannelRef m_channel;
};
