#include "ui/folder_completer.h"

#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>

namespace vk {

QCompleter *AttachFolderCompleter(QLineEdit *field)
{
    auto *completer = new QCompleter(field);
    auto *model = new QFileSystemModel(completer);
    // Hidden folders stay out of the way, as in the folder browser; a folder typed in whole is
    // taken all the same.
    model->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    // The model lists folders only as the completer asks for them; the root path merely starts
    // its watcher.
    model->setRootPath(QString());
    completer->setModel(model);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    field->setCompleter(completer);

    // The model reads a folder only when asked to, and the completer asks only through its popup,
    // which opens only when there is something to offer: the folder being typed in is asked for
    // here, and the offer made again once it has been read.
    QObject::connect(field, &QLineEdit::textEdited, completer, [model](const QString &text) {
        const QString folder = text.left(text.lastIndexOf(u'/') + 1);
        if (folder.isEmpty())
            return;
        const QModelIndex index = model->index(folder);
        if (index.isValid() && model->canFetchMore(index))
            model->fetchMore(index);
    });
    QObject::connect(model, &QFileSystemModel::directoryLoaded, completer, [field, completer] {
        if (!field->hasFocus() || !field->isEnabled())
            return;
        completer->setCompletionPrefix(field->text());
        completer->complete();
    });
    return completer;
}

} // namespace vk
