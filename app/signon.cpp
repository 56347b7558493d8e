/*
 * Sign-on support for the suite. SetIDRun saves the menu count, group and user into the settings
 * store and then starts another program detached. Encrypt and EncodePwd XOR each character's Big5
 * code with a repeating key, and EncodePwd turns the result into hex through HexOut. SetRegValue
 * and DelRegValue keep registry-style values in the same store, under applications named after the
 * root key. Failures are logged through WriteErr and become an empty or false result, except for
 * EncodePwd and SetRegValue.
 */
#include "app/signon.h"

#include "app/globals.h"
#include "app/logs.h"
#include "platform/core/big5.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"

#include <QFileInfo>
#include <QProcess>

namespace {

const QString kDefaultScrambleKey = QStringLiteral("KVSUIT");

// The registry's root keys live in the store as applications of their own.
QString regApp(const QString& rootKey) {
    return QStringLiteral("REG_") + rootKey.toUpper();
}

} // namespace

// A stored key that is empty counts as no key, so the default is used.
QString scrambleKey() {
    const QString key = store::GetSetting(kAppSys, kSectionKv, QStringLiteral("ScrambleKey"));
    return key.isEmpty() ? kDefaultScrambleKey : key;
}

bool SetIDRun(const QString& commandLine) {
    try {
        // The three values are saved before the start is tried, so they stay saved even when the
        // start fails.
        store::SaveSetting(kAppSys, kSectionKv, kKeyMenuCntStr, gvMenuCntStr);
        store::SaveSetting(kAppSys, kSectionKv, kKeyGrpId, gvGrpID);
        store::SaveSetting(kAppSys, kSectionKv, kKeyUserId, gvUserID);

        QString programPath = commandLine.trimmed();
        QStringList args;
        // A command line that names an existing file runs with no arguments. Otherwise it is split
        // into words: "demo/run -x" starts "demo/run" with "-x".
        if (!QFileInfo(programPath).isFile()) {
            args = QProcess::splitCommand(programPath);
            if (args.isEmpty())
                throw Failure(FailNo::FileNotFound, QStringLiteral("File not found: ") + commandLine);
            programPath = args.takeFirst();
        }
        if (!QProcess::startDetached(programPath, args))
            throw Failure(FailNo::FileNotFound, QStringLiteral("File not found: ") + programPath);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("SetIDRun"));
        return false;
    }
}

bool ChkDevHost() {
    try {
        // Any failure here is logged and reads as false.
        return program::isDeveloperBuild();
    } catch (...) {
        WriteErr(QStringLiteral("ChkDevHost"));
        return false;
    }
}

namespace {

// The scramble itself; throws Failure when a character or the result has no
// Big5 code.
QString scrambled(const QString& text, const QString& key) {
    if (text.isEmpty()) return {};
    if (key.isEmpty()) throw Failure(FailNo::Generic, QStringLiteral("Invalid procedure call or argument"));
    QString out;
    out.reserve(text.size());
    // The key repeats along the text: with a six-character key, character 6 uses key[0] again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = big5::charCode(text[i]);
        const int k = big5::charCode(key[i % key.size()]);
        if (c < 0 || k < 0)
            throw Failure(FailNo::Generic, QStringLiteral("Invalid procedure call or argument"));
        const QChar r = big5::fromCode(c ^ k);
        // A null character is accepted only when the XOR is zero, that is, when the text's
        // character and the key's character have the same code.
        if (r.isNull() && (c ^ k) != 0)
            throw Failure(FailNo::Generic, QStringLiteral("Invalid procedure call or argument"));
        out += r;
    }
    return out;
}

} // namespace

QString Encrypt(const QString& text, const QString& key) {
    try {
        return scrambled(text, key);
    } catch (...) {
        WriteErr(QStringLiteral("Encrypt"));
        return {};
    }
}

QString EncodePwd(const QString& text) {
    // a failure gives "" without a report: the caller decides what to say
    try {
        return HexOut(scrambled(text, scrambleKey()));
    } catch (...) {
        return {};
    }
}

QString HexOut(const QString& text) {
    try {
        QString out;
        out.reserve(text.size() * 4);
        for (const QChar ch : text) {
            const ushort u = ch.unicode();
            // Each UTF-16 unit gives four upper-case hex digits, low byte first: 0x1234 becomes
            // "3412".
            out += QStringLiteral("%1%2")
                       .arg(u & 0xFF, 2, 16, QLatin1Char('0'))
                       .arg(u >> 8, 2, 16, QLatin1Char('0'))
                       .toUpper();
        }
        return out;
    } catch (...) {
        WriteErr(QStringLiteral("HexOut"));
        return {};
    }
}

bool SetRegValue(const QString& rootKey, const QString& subKey, const QString& valueName,
                 const QVariant& value) {
    QVariant stored;
    // Integers are stored as 32-bit values. Strings are stored as they come back from a Big5 round
    // trip. Any other type throws to the caller.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        stored = QVariant(static_cast<qint32>(value.toInt()));
        break;
    case QMetaType::QString:
        stored = big5::decode(big5::encode(value.toString()));
        break;
    case QMetaType::QByteArray:
        stored = value.toByteArray();
        break;
    default:
        throw Failure(FailNo::Unsupported, QStringLiteral("Unsupported value type"));
    }
    // The root key is upper-cased, so "hkcu" and "HKCU" both map to the application "REG_HKCU".
    return store::setValue(regApp(rootKey), subKey, valueName, stored);
}

bool DelRegValue(const QString& rootKey, const QString& subKey, const QString& valueName) {
    return store::removeValue(regApp(rootKey), subKey, valueName);
}
