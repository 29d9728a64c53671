#pragma once
#include "controls/DigiChar.h"
#include "controls/DigiStyle.h"
#include "platform/ColorRef.h"

#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

// A static text shown as segment LED digits: digits in seven segments, letters and a few symbols in
// fourteen, the decimal point and the colon in narrow cells. The characters are rebuilt from the
// text only when the text or the style changed; an unchanged text or colour repaints nothing.
class CDigiStatic : public QWidget {
    Q_OBJECT
public:
    // The caption is the window's own text, shown while the text is "?".
    explicit CDigiStatic(std::string caption = {}, QWidget* parent = nullptr);

    void SetText(std::string_view text);
    void SetColor(COLORREF offColor, COLORREF onColor);
    // Unlit segments are no longer drawn; the background shows through.
    bool HideUnlitSegments();

    // The stored text: upper-cased (and "?" replaced by the caption) by the paint after a change.
    const std::string& Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildCharacters();

    std::string m_caption;
    std::string m_text = "?";
    bool m_rebuild = true;
    std::vector<CDigiChar> m_chars;
    COLORREF m_offColor = DIGI_DEFAULT_OFF_COLOR;
    COLORREF m_onColor = DIGI_DEFAULT_ON_COLOR;
    uint32_t m_style = DIGI_DEFAULT_STYLE;
};
