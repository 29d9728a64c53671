#pragma once
#include <QLineEdit>

class QMenu;

// The text editor that an editable list opens over one cell. It ends its edit on the first loss of
// focus: Enter, Tab and Escape hand the focus back to the list, Escape first marks the edit
// cancelled. An edit changes something only when it ends, not cancelled, with a text other than
// the one it opened with. Nothing can be pasted into it, by any route.
class CMTPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    // focusOwner: the widget that gets the focus back on Enter and Escape.
    CMTPlaceEdit(QWidget* focusOwner, QWidget* parent);

    // Shows the editor over `cell` with the text selected and takes the focus.
    void Begin(int row, int column, const QString& initialText, const QRect& cell);

    // Ends an open edit as a loss of focus does.
    void End();

    bool IsOpen() const { return m_open; }
    int Row() const { return m_row; }
    int Column() const { return m_column; }

signals:
    // The edit ended: with the typed text, or with the initial text when it was cancelled;
    // `changed` when the user typed in it and did not cancel, whatever the text now is.
    void editEnded(int row, int column, const QString& finalText, bool changed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* m_focusOwner;
    bool m_open = false;
    bool m_cancelled = false;
    int m_row = -1;
    int m_column = -1;
    QString m_initialText;
};

// Greys out the paste entry of an editor's standard context menu.
void DisablePasteAction(QMenu& menu);
