/*
 * Maps look command ids to fixed colour sets and turns a set into a QPalette. LookColorsFor
 * handles the other looks itself and sends every remaining id to the Office 2007 table: the id
 * itself when it is 215..218, else the last Office 2007 look chosen. MakeLookPalette derives the
 * remaining roles from the window, base and button colours.
 */
#include "shell/Looks.h"

namespace {

LookColors Colors(const char* window, const char* base, const char* button, const char* text,
                  const char* highlight, const char* highlightedText = "#ffffff")
{
    LookColors c;
    c.window = QColor(window);
    c.base = QColor(base);
    // The alternate row colour is the window colour made 4% lighter (factor 104).
    c.alternateBase = c.window.lighter(104);
    c.button = QColor(button);
    c.text = QColor(text);
    c.highlight = QColor(highlight);
    c.highlightedText = QColor(highlightedText);
    return c;
}

LookColors Office2007Colors(int lookId)
{
    switch (lookId) {
    case 216: return Colors("#3c3f45", "#4a4d53", "#55585e", "#f0f0f0", "#e8a33c", "#1e1e1e");  // black
    case 217: return Colors("#dde1e8", "#ffffff", "#e9ecf1", "#1e2430", "#8aa0c8");              // silver
    case 218: return Colors("#cfe5e3", "#ffffff", "#dcefed", "#10302e", "#2f8f86");              // aqua
    // 215 and any id outside 216..218 land here.
    default: return Colors("#c5dbf7", "#ffffff", "#d9e7fa", "#15315a", "#3d7bd6");               // blue
    }
}

}  // namespace

bool IsOffice2007Look(int lookId)
{
    return lookId >= 215 && lookId <= 218;
}

LookColors LookColorsFor(int lookId, int office2007Look)
{
    switch (lookId) {
    case 205: return Colors("#d4d0c8", "#ffffff", "#d4d0c8", "#000000", "#0a246a");  // Windows 2000
    case 206: return Colors("#f2f0eb", "#ffffff", "#fbfaf7", "#000000", "#b6bdd2", "#000000");  // Office XP
    case 207: return Colors("#ece9d8", "#ffffff", "#f4f2e8", "#000000", "#316ac5");  // Windows XP
    case 208: return Colors("#d8e6f8", "#ffffff", "#e3eefc", "#00156e", "#ffd38c", "#000000");  // Office 2003
    case 209: return Colors("#e9e7e0", "#ffffff", "#f5f4ef", "#000000", "#c1d2ee", "#000000");  // VS 2005
    case 210: return Colors("#d5dbea", "#ffffff", "#e6eaf4", "#000000", "#3399ff");  // VS 2008
    case 219: return Colors("#f0f0f0", "#ffffff", "#e7eaf0", "#000000", "#3399ff");  // Windows 7
    // For example, 212 with office2007Look 217 gives the 217 colours, while 218 always gives its
    // own.
    default: return Office2007Colors(IsOffice2007Look(lookId) ? lookId : office2007Look);
    }
}

QPalette MakeLookPalette(const LookColors& c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    // Text follows the base's lightness rather than c.text: the 216 base #4a4d53 has lightness 78,
    // below 128, so text is #f0f0f0.
    p.setColor(QPalette::Text, c.base.lightness() < 128 ? QColor("#f0f0f0") : QColor("#000000"));
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::ToolTipBase, QColor("#ffffe1"));
    p.setColor(QPalette::ToolTipText, QColor("#000000"));
    // The shades scale the button colour, from lighter(130) for Light to darker(300) for Shadow.
    p.setColor(QPalette::Light, c.button.lighter(130));
    p.setColor(QPalette::Midlight, c.button.lighter(110));
    p.setColor(QPalette::Mid, c.button.darker(130));
    p.setColor(QPalette::Dark, c.button.darker(160));
    p.setColor(QPalette::Shadow, c.button.darker(300));
    // Disabled window and button text is #8a8a8a when the window's lightness is under 128, #a0a0a0
    // otherwise.
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.window.lightness() < 128 ? QColor("#8a8a8a") : QColor("#a0a0a0"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.window.lightness() < 128 ? QColor("#8a8a8a") : QColor("#a0a0a0"));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#a0a0a0"));
    return p;
}
