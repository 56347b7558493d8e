/*
 * Maps font family names used by windows and reports to families that are installed. A fixed table
 * lists, for each design name, replacement families in order of preference. resolve keeps a name
 * that is installed, otherwise returns the first installed candidate of the matching entry, and
 * otherwise returns the name itself. registerSubstitutions records each resolved mapping with
 * QFont once, so fonts made elsewhere by design name also pick up the replacement. font calls it
 * before building a QFont from the resolved name.
 */
#include "platform/document/fonts.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace fonts {
namespace {

// design is a UTF-16 literal, converted to a QString on each lookup.
struct Substitute {
    const char16_t* design;
    QStringList installed; // first installed one wins
};

const QList<Substitute>& table() {
    static const QList<Substitute> t = {
        {u"新細明體", {"AR PL UMing TW"}},
        {u"PMingLiU", {"AR PL UMing TW"}},
        {u"細明體", {"AR PL UMing TW MBE", "AR PL UMing TW"}},
        {u"MingLiU", {"AR PL UMing TW MBE", "AR PL UMing TW"}},
        {u"標楷體", {"AR PL UKai TW"}},
        {u"DFKai-SB", {"AR PL UKai TW"}},
        {u"Times New Roman", {"Liberation Serif", "DejaVu Serif", "FreeSerif"}},
        {u"Arial", {"Liberation Sans", "DejaVu Sans", "FreeSans"}},
        {u"Tahoma", {"DejaVu Sans", "Liberation Sans", "FreeSans"}},
        {u"MS Sans Serif", {"DejaVu Sans", "Liberation Sans"}},
        {u"Verdana", {"DejaVu Sans", "Liberation Sans"}},
        {u"Courier New", {"Liberation Mono", "DejaVu Sans Mono", "FreeMono"}},
        {u"Courier", {"Liberation Mono", "DejaVu Sans Mono", "FreeMono"}},
    };
    return t;
}

bool installed(const QString& family) {
    return QFontDatabase::hasFamily(family);
}

} // namespace

QString resolve(const QString& family) {
    if (installed(family)) return family;
    for (const Substitute& s : table()) {
        // The comparison ignores case, so "arial" matches the Arial entry.
        if (family.compare(QString::fromUtf16(s.design), Qt::CaseInsensitive) != 0) continue;
        for (const QString& candidate : s.installed)
            if (installed(candidate)) return candidate;
    }
    return family;
}

void registerSubstitutions() {
    // Later calls return at once, so the table is walked a single time per process.
    static bool done = false;
    if (done) return;
    done = true;
    for (const Substitute& s : table()) {
        const QString design = QString::fromUtf16(s.design);
        const QString target = resolve(design);
        // Nothing is inserted when the design font is itself installed or none of its candidates
        // are.
        if (target != design) QFont::insertSubstitution(design, target);
    }
}

QFont font(const QString& family, double points, bool bold) {
    registerSubstitutions();
    QFont f(resolve(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace fonts
