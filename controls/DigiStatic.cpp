/*
 * Implements the LED static text widget. The setters only record state and schedule a repaint. The
 * paint rebuilds the glyphs from the text when they are marked stale, then draws them through
 * PaintDigiChars.
 */
#include "controls/DigiStatic.h"

#include "controls/DigiPainter.h"
#include "controls/DigiText.h"

#include <QPainter>

CDigiStatic::CDigiStatic(std::string caption, QWidget* parent) : QWidget(parent), m_caption(std::move(caption))
{
    // The paint covers the whole client area; nothing is erased before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CDigiStatic::SetText(std::string_view text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The comparison above is against the stored text, which a paint has upper-cased, so setting
    // the same lower-case text again causes a rebuild.
    m_rebuild = true;
    update();
}

void CDigiStatic::SetColor(COLORREF offColor, COLORREF onColor)
{
    if (offColor == m_offColor && onColor == m_onColor)
        return;
    m_offColor = offColor;
    m_onColor = onColor;
    update();
}

bool CDigiStatic::HideUnlitSegments()
{
    m_style |= DIGI_HIDE_UNLIT;
    // The hide-unlit flag is stored in each character when it is built, so the characters must be
    // rebuilt.
    m_rebuild = true;
    update();
    return true;
}

void CDigiStatic::BuildCharacters()
{
    if (!m_rebuild)
        return;
    if (m_text == "?")
        m_text = m_caption;
    m_text = UpperCaseAscii(m_text);
    m_chars = BuildDigiChars(m_text, m_style);
    m_rebuild = false;
}

void CDigiStatic::paintEvent(QPaintEvent*)
{
    BuildCharacters();
    QPainter painter(this);
    PaintDigiChars(painter, size(), m_chars, {m_offColor, m_onColor, DIGI_BACKGROUND_COLOR}, m_style);
}
