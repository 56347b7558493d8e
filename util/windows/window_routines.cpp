/*
 * Ties a window's controls to files: it lists a folder into a list box, moves text between a file
 * read or written through textfile and a text box, and places one widget inside another. textOf
 * and setTextOf choose the text accessor by the control's concrete Qt class and throw Failure for
 * any other class. The load and save routines catch every exception, including that one, and pass
 * it to WriteErr under their own names, so callers never see a throw.
 */
#include "util/windows/window_routines.h"

#include "app/logs.h"
#include "platform/core/failure.h"
#include "platform/core/textfile.h"
#include "util/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// QPlainTextEdit and QTextEdit do not derive from each other, so each needs its own cast.
QString textOf(QWidget& box) {
    if (auto* e = qobject_cast<QLineEdit*>(&box)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(&box)) return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(&box)) return e->toPlainText();
    throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
}

void setTextOf(QWidget& box, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(&box))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(&box))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(&box))
        e->setPlainText(text);
    else
        throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
}

} // namespace

void FillFileList(QListWidget& list, const QString& folder) {
    const QString dirPath = PathAddSep(folder, QStringLiteral("/"));
    QDir dir(dirPath);
    // The existence check comes before clear(), so a missing folder throws and leaves the list's
    // old items in place.
    if (!dir.exists()) throw Failure(FailNo::PathNotFound, QStringLiteral("Path not found: ") + folder);
    list.clear();
    // Without QDir::Hidden, dot files are left out, and QDir::Files leaves out folders. Unsorted
    // keeps whatever order the file system returns.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted))
        list.addItem(name);
}

void TxtLoadFile(const QString& path, QWidget& textBox) {
    try {
        QString text = textfile::read(path);
        // CR LF from the file is folded to "\n", so each control holds one-character line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        setTextOf(textBox, text);
    } catch (...) {
        WriteErr(QStringLiteral("TxtLoadFile"));
    }
}

void TxtSaveFile(const QString& path, QWidget& textBox) {
    try {
        QString text = textOf(textBox);
        // Folding first keeps existing CR LF from being doubled: "a\r\nb" becomes "a\nb", then
        // "a\r\nb", and is written as "a\r\nb\r\n".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        textfile::write(path, text + QStringLiteral("\r\n"));
    } catch (...) {
        WriteErr(QStringLiteral("TxtSaveFile"));
    }
}

void EmbedForm(QWidget& window, QWidget& container) {
    QCoreApplication::processEvents();
    // Qt::Widget flags make the window a child rather than a separate top-level window.
    window.setParent(&container, Qt::Widget);
    QCoreApplication::processEvents();
    // The size is copied once from the container's current size, so later container resizes are
    // not followed.
    window.setGeometry(0, 0, container.width(), container.height());
    // setParent leaves the widget hidden, so it has to be shown again.
    window.show();
}
