#pragma once
#include "history/RowsWaitingNotice.h"

#include <QObject>
#include <QString>

#include <functional>

// Opens the history database at start: a database that another program owns opens for
// reading, told once; a file that another program holds locked is opened again after a
// growing pause until it is free; any other failure shows string 10439 with its reason. The
// program goes on either way.
void OpenHistoryDbAtStart();

// From now on, the first snapshot that the logging worker cannot write at all (a read-only
// file, a lock held by another program, a full disk) is told in a box, once, until rows
// reach the file again; what the store tells once (a file of recent rows set aside, rows a
// fold refused) in a box of its own.
void TellHistoryWriteFailures();
// While the program closes: what the writer could not write goes to the standard error, as
// no box can be shown any more.
void TellHistoryWriteFailuresOnStandardError();

// Before a close: rows that wait in memory are put into a file of their own, and a box says how
// many went where; when no folder can take them, a box says how many would be lost and offers
// to wait. False when the user
// chose to wait (the program goes on).
bool MayCloseWithWaitingRows();

// From now on, every second: rows of the logging writer that wait only in memory, as `look`
// tells (the writer's Waiting), are shown through `showStatus` with their count and reason
// (CRowsWaitingNotice), and again once they are written (`written` set); rows that waited a
// minute bring one box. `look` runs on a thread of its own, never holding up `owner`'s; the
// rest on `owner`'s thread. Stops when the object returned (a child of `owner`) is destroyed.
QObject* ShowRowsWaiting(QObject* owner, std::function<RowsWaiting()> look,
                         std::function<void(const QString& text, bool written)> showStatus);
