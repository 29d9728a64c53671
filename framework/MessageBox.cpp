/*
 * Shows the program's modal message boxes. Every entry point builds a MessageBoxRequest and passes
 * it to ShowMessageBox. That function uses a handler installed with SetMessageBoxHandler when one
 * is set, and otherwise ShowQtMessageBox. ShowQtMessageBox builds a CaptionedMessageBox with the
 * shared caption, maps the button set, and turns Qt's answer into IDOK, IDCANCEL, IDYES or IDNO.
 */
#include "framework/MessageBox.h"

#include "framework/DialogPlacement.h"
#include "framework/StringTable.h"

#include <QGridLayout>
#include <QMessageBox>

#include <mutex>

namespace {

// Guards g_handler, which SetMessageBoxHandler may replace while another thread shows a box.
std::mutex g_handlerMutex;
MessageBoxHandler g_handler;

// A box that Qt sizes, in one step as it shows and on every layout request, for its text and
// its caption together (its text laid out for the width the caption needs); it opens centred
// over its owner.
class CaptionedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // Call once the caption is set.
    void ReserveCaptionWidth()
    {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid == nullptr) {
            return;
        }
        const QMargins margins = grid->contentsMargins();
        // Example: a caption 300 pixels wide with side margins of 10 and 10 gives a 280-pixel
        // spacer, so the box is never narrower than its title.
        const int width = CaptionWidth(*this) - margins.left() - margins.right();
        // The spacer goes in a new last row spanning every column, so it adds width and no height.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        // Runs after the base class has handled the show, each time the box is shown.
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
    // None falls through to NoIcon.
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    CaptionedMessageBox box(ToQtIcon(request.icon), BoxCaption(), request.text, QMessageBox::NoButton,
                            OwnerWindow(request.parent));
    // Plain text keeps characters such as '<' in the message from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // Called after the constructor has set the caption, since that caption's width is what gets
    // reserved.
    box.ReserveCaptionWidth();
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
        // Escape and the default button both answer No, so a stray key never confirms.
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
    // Any other result, such as closing a box that has no Cancel button, counts as Cancel.
    default: return IDCANCEL;
    }
}

}  // namespace

QString BoxCaption()
{
    return LoadQString(10021);
}

int ShowMessageBox(const MessageBoxRequest& request)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        // The handler is copied under the lock and called outside it, so a long-running handler,
        // or one that replaces the handler, does not block or deadlock on the mutex.
        handler = g_handler;
    }
    return handler ? handler(request) : ShowQtMessageBox(request);
}

int ShowAppMessageBox(const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return ShowMessageBox({nullptr, text, icon, buttons});
}

int ShowPromptBox(QWidget* parent, const QString& text, MessageIcon icon, MessageButtons buttons)
{
    return ShowMessageBox({parent, text, icon, buttons});
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_handler = std::move(handler);
}
