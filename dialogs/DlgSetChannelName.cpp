/*
 * Renames a channel in a small dialog: it opens with the channel's current name, and OK writes a
 * non-empty text into the channel's m_strName and accepts. Without a channel exec returns Rejected
 * without showing anything. Enter and Escape go through a CEnterEscapeFilter that runs OnOK for
 * Enter.
 */
#include "dialogs/DlgSetChannelName.h"

#include "dialogs/DlgAddDeviceKeys.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgSetChannelName::CDlgSetChannelName(ChannelRef channel, QWidget* parent)
    : QDialog(parent), m_edName(new QLineEdit(this)), m_channel(std::move(channel))
{
    setWindowTitle(QStringLiteral("修改通道名称"));
    m_edName->setMinimumWidth(220);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    // Neither button becomes the default, so Enter reaches the key filter instead of clicking
    // whichever button has the focus.
    for (QPushButton* button : {ok, close}) {
        button->setAutoDefault(false);
    }
    connect(ok, &QPushButton::clicked, this, &CDlgSetChannelName::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("新通道名称："), this));
    field->addWidget(m_edName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);

    auto* keys = new CEnterEscapeFilter(this, [this] { OnOK(); });
    // The filter watches the dialog and every widget that can hold the focus, so Enter runs OnOK
    // wherever the focus is.
    for (QObject* widget : std::initializer_list<QObject*>{this, m_edName, ok, close}) {
        keys->Watch(widget);
    }

    if (m_channel) {
        m_edName->setText(QString::fromStdString(m_channel->GetName()));
    }
}

int CDlgSetChannelName::exec()
{
    return m_channel ? QDialog::exec() : QDialog::Rejected;
}

void CDlgSetChannelName::OnOK()
{
    const QString text = m_edName->text();
    // Only an empty text is refused; a name of spaces passes.
    if (text.isEmpty()) {
        ShowPromptBox(this, LoadQString(35008), MessageIcon::Error);
        m_edName->setFocus();
        return;
    }
    if (m_channel) {
        // Written straight into the channel's field, only when a channel exists.
        m_channel->m_strName = text.toStdString();
        accept();
    }
}
