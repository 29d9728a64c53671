#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// An up-down control attached to an edit: its arrows, and the arrow keys inside the edit,
// step the edit's whole number within a range, wrapping at the ends when asked. The edit
// still takes any text.
class CUpDownCtrl : public QWidget {
    Q_OBJECT
public:
    CUpDownCtrl(QLineEdit* buddy, QWidget* parent);

    void SetRange32(int lower, int upper);
    void SetWrap(bool wrap) { m_bWrap = wrap; }
    // The edit shows the position as "%d", also outside the range.
    void SetPos32(int position);
    // The edit's text read as a decimal number (0 for no number).
    int GetPos32() const;
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_pBuddy;
    QToolButton* m_btnUp;
    QToolButton* m_btnDown;
    int m_nLower = 0;
    int m_nUpper = 100;
    bool m_bWrap = false;
};
