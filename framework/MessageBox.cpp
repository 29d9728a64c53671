#include "framework/MessageBox.h"

#include "framework/DialogPlacement.h"
#include "framework/StringTable.h"

#include <QEvent>
#include <QMessageBox>

#include <mutex>

namespace {

std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

// A box that, each time Qt has sized it for its text (as it shows and on layout requests), widens
// to its caption; it opens centred over its owner.
class CaptionedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest) {
            FitToCaption(*this);
        }
        return handled;
    }

    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        FitToCaption(*this);
        CentreOverOwner(*this);
    }
};

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    CaptionedMessageBox box(ToQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                            OwnerWindow(request.parent));
    box.setTextFormat(Qt::PlainText);
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDCANCEL;
    }
}

}  // namespace

int ShowMessageBox(const MessageBoxRequest& request)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    return handler ? handler(request) : ShowQtMessageBox(request);
}

int ShowAppMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return ShowMessageBox({nullptr, text, LoadQString(57344), icon, buttons});
}

int ShowPromptBox(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return ShowMessageBox({parent, text, LoadQString(10021), icon, buttons});
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}
