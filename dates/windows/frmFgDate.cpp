/*
 * Builds and runs a modal date-picking dialog: a 7×7 grid with weekday heads in row 0 and up to
 * six week rows, a month title, the shown date in display style, previous and next month pictures
 * and an exit button. DoCalendar fills the grid for a date and is where the shown month changes;
 * the grid's tag keeps its "yyyy/MM" and lblDate its day, which moveMonth and shownDate read back
 * through DBDateSave. PickDate runs exec(); a click or Enter on a filled cell stores "yyyy/MM/dd"
 * in tag_ and hides the window, which ends exec(), while Escape, the close box and the exit button
 * hide it with tag_ left empty.
 */
#include "dates/windows/frmFgDate.h"

#include "app/logs.h"
#include "dates/dates.h"
#include "platform/core/failure.h"
#include "platform/core/program.h"
#include "platform/document/fonts.h"
#include "platform/document/twips.h"
#include "platform/widgets/grid.h"
#include "platform/widgets/windows.h"

#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace {

// Handed to the grid after each clear(); the tests expect row 0 to read the seven weekday names,
// Sunday first.
const QString kFormat = QStringLiteral("^週日|^週一|^週二|^週三|^週四|^週五|^週六");
// Used both to place the grid and to split it into seven columns of 6975 / 7 = 996 twips.
constexpr int kGridWidthTw = 6975;
constexpr int kGridHeightTw = 4455;

// The single window, built on first get(); Form_Load then fills it with today's month.
LoadedOnFirstUse<frmFgDate> g_form([](frmFgDate& window) { window.Form_Load(); });

// Previous and next month pictures: the icon theme's arrows where there is a
// theme, else a plain arrow drawn here.
QPixmap arrowPicture(bool forward) {
    const QIcon themed =
        QIcon::fromTheme(forward ? QStringLiteral("go-next") : QStringLiteral("go-previous"));
    if (!themed.isNull()) return themed.pixmap(48, 48);
    // Fallback: a transparent 48×48 picture with a yellow triangle outlined in black, pointing
    // right for next and left for previous.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    if (forward) {
        arrow.moveTo(12, 6);
        arrow.lineTo(40, 24);
        arrow.lineTo(12, 42);
    } else {
        arrow.moveTo(36, 6);
        arrow.lineTo(8, 24);
        arrow.lineTo(36, 42);
    }
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(255, 255, 0));
    p.setPen(QPen(Qt::black, 2));
    p.drawPath(arrow);
    return pm;
}

void place(QWidget* w, int left, int top, int width, int height) {
    // Takes twips and converts them to pixels, so every layout number in the constructor is in
    // twips.
    w->setGeometry(twips::toPx(left, top, width, height));
}

void colours(QWidget* w, const QColor& text, const QColor& back) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    w->setPalette(pal);
    // Without this the Window colour set above is not painted behind a label.
    w->setAutoFillBackground(true);
}

} // namespace

frmFgDate& frmFgDate::form() {
    return g_form.get();
}

void frmFgDate::Unload() {
    g_form.unload();
}

frmFgDate::frmFgDate()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmFgDate"));
    setWindowTitle(QStringLiteral("選取日期"));
    setFixedSize(twips::toPxX(7050), twips::toPxY(5145));
    colours(this, Qt::black, QColor(0, 0, 255));

    imgPrev = new QLabel(this);
    imgPrev->setObjectName(QStringLiteral("imgPrev"));
    imgPrev->setScaledContents(true);
    imgPrev->setPixmap(arrowPicture(false));
    imgPrev->setCursor(Qt::PointingHandCursor);
    imgPrev->setAccessibleName(QStringLiteral("上個月"));
    place(imgPrev, 60, 0, 600, 570);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(fonts::font(QStringLiteral("Tahoma"), 18, true));
    Label1->setAlignment(Qt::AlignCenter);
    colours(Label1, QColor(255, 255, 0), QColor(0, 0, 255));
    place(Label1, 690, 30, 2730, 465);

    imgNext = new QLabel(this);
    imgNext->setObjectName(QStringLiteral("imgNext"));
    imgNext->setScaledContents(true);
    imgNext->setPixmap(arrowPicture(true));
    imgNext->setCursor(Qt::PointingHandCursor);
    imgNext->setAccessibleName(QStringLiteral("下個月"));
    place(imgNext, 3420, 0, 600, 570);
    // the month pictures are reached with Tab and pressed with Enter or Space
    for (QLabel* arrow : {imgPrev, imgNext}) {
        arrow->setFocusPolicy(Qt::StrongFocus);
        arrow->setStyleSheet(QStringLiteral("QLabel:focus { border: 2px dotted yellow; }"));
    }

    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setFont(fonts::font(QStringLiteral("Tahoma"), 12));
    lblDate->setAlignment(Qt::AlignCenter);
    colours(lblDate, QColor(255, 0, 255), QColor(128, 255, 255));
    place(lblDate, 4050, 210, 2100, 345);

    cmdExit = new QPushButton(QStringLiteral("離開"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    // Keeps this button from becoming the dialog's default, so Enter is left to the grid and the
    // month pictures.
    cmdExit->setAutoDefault(false);
    place(cmdExit, 6150, 60, 885, 525);

    fgCal = new Grid(this);
    fgCal->setObjectName(QStringLiteral("fgCal"));
    fgCal->setAccessibleName(QStringLiteral("日曆"));
    fgCal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fgCal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row 0 holds the weekday heads, rows 1 to 6 the weeks.
    fgCal->setRows(7);
    fgCal->setCols(7);
    place(fgCal, 60, 570, kGridWidthTw, kGridHeightTw);

    // Tab goes grid, previous, next, exit and then wraps back to the grid.
    setTabOrder(fgCal, imgPrev);
    setTabOrder(imgPrev, imgNext);
    setTabOrder(imgNext, cmdExit);
    // Keys and mouse presses on these three reach eventFilter first; a QLabel has no click signal
    // of its own.
    imgPrev->installEventFilter(this);
    imgNext->installEventFilter(this);
    fgCal->installEventFilter(this);
    connect(cmdExit, &QPushButton::clicked, this, &frmFgDate::cmdExit_Click);
    connect(fgCal, &Grid::click, this, &frmFgDate::fgCal_Click);
}

void frmFgDate::Form_Load() {
    // Runs on first use only, so a fresh window opens on today's month.
    DoCalendar(program::Now().date());
}

void frmFgDate::Form_Deactivate() {}

bool frmFgDate::PickDate(const std::optional<QVariant>& pvDate) {
    try {
        // Cleared so a day picked at an earlier opening does not count as this opening's pick.
        tag_.clear();
        if (pvDate) {
            QDate start;
            // A start that is not a date opens on today; with no start at all the month shown last
            // stays.
            if (!isValidDate(*pvDate, &start)) start = program::Now().date();
            DoCalendar(start);
        }
        const windows::FocusReturn back;
        // Returns once the window is hidden, by fgCal_Click or cmdExit_Click.
        exec();
        windows::center(this);
        if (tag_.isEmpty()) return false;
        // tag_ is in storage form; DATEPICKED gets the current display style, e.g. "89/12/05"
        // under CC/MM/DD.
        DATEPICKED = DBDateDisp(tag_);
        return true;
    } catch (...) {
        WriteErr(QStringLiteral("frmFgDate_PickDate"));
        return false;
    }
}

void frmFgDate::DoCalendar(const QDate& date) {
    try {
        // An invalid date is reported by the catch below and leaves the grid as it was.
        if (!date.isValid()) throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
        lblDate->setText(DBDateDisp(date));
        const QDate first(date.year(), date.month(), 1);
        // Days in the month, e.g. 29 for February 2024.
        const int length = int(first.daysTo(first.addMonths(1)));

        // Empties every cell first, so no day of a longer month shown before remains.
        fgCal->clear();
        fgCal->setFormatString(kFormat);
        fgCal->setRow(1);
        // The month of the shown days; the cells themselves hold only day numbers.
        fgCal->setTag(first.toString(QStringLiteral("yyyy/MM")));

        // QDate counts Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1
        // = 7.
        const int sundayBased = first.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        // One column before day 1's, since the loop steps before it writes. Sunday: col starts at
        // -1 and day 1 lands in column 0; Saturday: col starts at 5, day 1 lands in column 6 and
        // day 2 wraps to row 2, column 0.
        int col = sundayBased - 2;
        int row = 1;
        int pickedRow = 1;
        int pickedCol = 0;
        for (int d = 1; d <= length; ++d) {
            if (col == 6) {
                ++row;
                col = 0;
            } else {
                ++col;
            }
            fgCal->setTextMatrix(row, col, QString::number(d));
            // Remembers the given day's cell so it is selected at the end.
            if (d == date.day()) {
                pickedRow = row;
                pickedCol = col;
            }
        }

        Label1->setText(QStringLiteral("%1年 %2月").arg(date.year()).arg(date.month()));

        // Six week rows fit the grid's visible part whatever the month: a
        // taller grid scrolls the first week out of view when a day of the
        // last one is selected.
        const int freePx = fgCal->height() - 2 * fgCal->frameWidth() - twips::toPxY(fgCal->rowHeight(0));
        // The header row's pixels come off and the rest is split six ways; e.g. 250 free pixels
        // give 41 per row, 246 in all.
        int rowHeight = twips::fromPxY(std::max(0, freePx) / 6);
        // Converting twips back to pixels can round up, so the height is lowered until six rows
        // fit; a grid with no room left gets 0.
        while (rowHeight > 0 && twips::toPxY(rowHeight) * 6 > freePx)
            --rowHeight;
        for (int r = 1; r <= 6; ++r)
            fgCal->setRowHeight(r, rowHeight);
        for (int c = 0; c < 7; ++c)
            fgCal->setColWidth(c, kGridWidthTw / 7);

        fgCal->setRow(pickedRow);
        fgCal->setCol(pickedCol);
        // Brings the heads and the first week back into view after the selection moved.
        fgCal->scrollToTop();
    } catch (...) {
        // Errors, the invalid date included, are reported here and not passed on to callers.
        WriteErr(QStringLiteral("DoCalendar"));
    }
}

QDate frmFgDate::shownDate() const {
    QDate day;
    // For a selected filled cell the month tag and day are joined, e.g. "2000/12" + "/" + "5".
    if (fgCal->row() > 0 && !fgCal->text().isEmpty() &&
        isValidDate(QVariant(fgCal->tag() + QLatin1Char('/') + fgCal->text()), &day))
        return day;
    // an empty cell: the date the calendar was opened or moved to
    if (isValidDate(DBDateSave(lblDate->text()), &day)) return day;
    // Neither reads as a date, e.g. under a display style with no storage form; callers catch and
    // report it.
    throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
}

bool frmFgDate::calendarKey(QKeyEvent* event) {
    int days = 0, months = 0;
    // Arrows step days, a row being one week; PageUp and PageDown step months.
    switch (event->key()) {
    case Qt::Key_Left:
        days = -1;
        break;
    case Qt::Key_Right:
        days = 1;
        break;
    case Qt::Key_Up:
        days = -7;
        break;
    case Qt::Key_Down:
        days = 7;
        break;
    case Qt::Key_PageUp:
        months = -1;
        break;
    case Qt::Key_PageDown:
        months = 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Picks whatever modifiers are held; on an empty cell nothing is picked.
        fgCal_Click();
        return true;
    default:
        return false;
    }
    // Moves with Ctrl, Alt or Meta are left to the grid.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    try {
        // Steps from the selected day, so Down three times from 2000/12/12 reaches 2001/01/02;
        // addMonths keeps the day or takes the month's last.
        DoCalendar(shownDate().addDays(days).addMonths(months));
    } catch (...) {
        WriteErr(QStringLiteral("fgCal_KeyDown"));
    }
    // true even after a failure, so the grid does not move the selection as well.
    return true;
}

void frmFgDate::moveMonth(int months, const QString& label) {
    try {
        QDate shown;
        // Starts from lblDate rather than the selected cell, so 2000/01/31 plus one month gives
        // 2000/02/29.
        if (!isValidDate(DBDateSave(lblDate->text()), &shown))
            throw Failure(FailNo::TypeMismatch, QStringLiteral("Type mismatch"));
        DoCalendar(shown.addMonths(months));
    } catch (...) {
        // label names the handler in the report.
        WriteErr(label);
    }
}

void frmFgDate::imgPrev_Click() {
    moveMonth(-1, QStringLiteral("imgPrev_Click"));
}

void frmFgDate::imgNext_Click() {
    moveMonth(1, QStringLiteral("imgNext_Click"));
}

void frmFgDate::fgCal_Click() {
    try {
        // The header row and the blank cells before day 1 or after the last day pick nothing and
        // keep the window open.
        if (fgCal->row() <= 0 || fgCal->text().isEmpty()) return;
        const QString picked =
            fgCal->tag() + QLatin1Char('/') + fgCal->text().rightJustified(2, QLatin1Char('0'));
        lblDate->setText(DBDateDisp(picked));
        tag_ = picked;
        // Hiding ends the exec() in PickDate.
        hide();
    } catch (...) {
        WriteErr(QStringLiteral("fgCal_Click"));
    }
}

void frmFgDate::cmdExit_Click() {
    hide();
}

// Escape and the close box act as the exit button.
void frmFgDate::reject() {
    // Hides without setting tag_, so PickDate returns false.
    cmdExit_Click();
}

// Each opening starts on the days, where the keys move and pick.
void frmFgDate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fgCal->setFocus(Qt::ActiveWindowFocusReason);
}

void frmFgDate::changeEvent(QEvent* event) {
    // Losing activation calls the Form_Deactivate hook, which does nothing.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) Form_Deactivate();
    QDialog::changeEvent(event);
}

bool frmFgDate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Grid keys go to calendarKey first; any it declines reach the grid as usual.
        if (watched == fgCal && calendarKey(key)) return true;
        const bool press =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (press && watched == imgPrev) {
            imgPrev_Click();
            return true;
        }
        if (press && watched == imgNext) {
            imgNext_Click();
            return true;
        }
    }
    // A left release on a picture moves the month; the event still goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == imgPrev)
            imgPrev_Click();
        else if (watched == imgNext)
            imgNext_Click();
    }
    return QDialog::eventFilter(watched, event);
}
