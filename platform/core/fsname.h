#pragma once

#include <QByteArray>
#include <QString>

// File names on Linux are bytes. Names that are valid UTF-8 read as text;
// every byte that is not part of valid UTF-8 is kept as a lone surrogate
// U+DC80..U+DCFF, so that such a name can be handed back to the file system
// byte for byte (a name from the command line written under the same name).
namespace fsname {

QString decode(const QByteArray& name);
QByteArray encode(const QString& name);

// The caller's working folder, read before anything changes it.
QString currentFolder();
// The path made absolute against folder (the caller's working folder when
// empty); "." and ".." are resolved as text. An empty path stays empty.
QString absolute(const QString& path, const QString& folder = {});

} // namespace fsname
