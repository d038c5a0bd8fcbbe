#pragma once

// The folder each kind of file was last saved to or opened from, so that the next file dialog
// of that kind opens there: pictures, paths, videos and runs each keep their own. A kind is
// named by its dialog's filter (the first file type it offers). Kept in the user's settings
// across sessions; a folder that no longer exists gives way to the home folder.

#include <QString>

namespace FolderMemory {

// The folder a dialog with filter opens in.
QString FolderFor(const QString& filter);
// file was chosen in a dialog with filter: its folder is that kind's from now on.
void Remember(const QString& filter, const QString& file);

}  // namespace FolderMemory
