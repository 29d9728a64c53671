#pragma once
#include "launcher/ProgramScan.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QComboBox;

// The launcher's one dialog: the edition list with the last choice restored, the scan of
// the launcher's folder started as it opens, and OK starting the chosen edition's program.
class CTervanaQMDlg : public QDialog {
    Q_OBJECT
public:
    // `expectedDigests`: program file name -> expected digest (g_mapExpectedDigest).
    explicit CTervanaQMDlg(std::map<std::string, std::string> expectedDigests, QWidget* parent = nullptr);

    // Replaces the message box (tests capture the text instead of showing a box).
    using MessageSink = std::function<void(const QString& text)>;
    void SetMessageSink(MessageSink sink);

private:
    void OnBnClickedOk();
    void ShowMessage(const QString& text);

    std::map<std::string, std::string> m_expectedDigests;
    QComboBox* m_comboEdition = nullptr;
    int m_nLastSelection = 0;
    MessageSink m_messageSink;
    ProgramScan m_scan;  // started as the dialog is built, joined as it is destroyed
};
