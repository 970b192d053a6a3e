// Path completion for the folder fields: as a path is typed, the folders it may continue into are
// offered, read from the file system; files are never offered.
#pragma once

class QLineEdit;
class QCompleter;

namespace vk {

// Gives `field` a completer over the file system's folders. The completer and its model belong to
// the field.
QCompleter *AttachFolderCompleter(QLineEdit *field);

} // namespace vk
