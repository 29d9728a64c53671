#pragma once

class QWidget;

// Where boxes and dialogs open: each belongs to a window, its owner, opens centred over it and is
// wide enough for a title bar to show its whole caption.

// The owner for a box: the nearest shown window of `parent` (its window, else that window's
// owner, and so on), else the active window, else the first visible main window; null while the
// program shows no window.
QWidget* OwnerWindow(QWidget* parent);

// The width a window needs for a title bar to show its caption whole: the caption in a bold title
// font of a window manager's size, with the room of a full set of title-bar buttons (which window
// managers give dialogs too) kept free on both sides, since many centre the caption.
int CaptionWidth(const QWidget& window);

// Widens a top-level window to CaptionWidth (at most its screen's width) when it is narrower.
void FitToCaption(QWidget& window);

// Centres a top-level window over its owner (its parent's window) or, without one, over its
// screen, inside that screen's free area.
void CentreOverOwner(QWidget& window);

// From now on every dialog of the application fits its caption and opens centred over its owner
// as it is shown; nothing before the application exists.
// Message boxes size themselves while they show; ours (MessageBox.h) fit after that.
void InstallDialogPlacement();
