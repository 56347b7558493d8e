#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <optional>

class Grid;
class QKeyEvent;
class QLabel;
class QPushButton;

// The suite's date-picking window: a month calendar with previous and next
// month pictures. Created on first use and only hidden afterwards, so the
// month shown and DATEPICKED last from one opening to the next (a caller
// that has a date opens it on that date).
template <class Window> class LoadedOnFirstUse;

class frmFgDate : public QDialog {
    Q_OBJECT
public:
    // The window, loaded on first use.
    static frmFgDate& form();
    // Unloads the window; the next use loads it afresh.
    static void Unload();

    // Opens the calendar modally; true when a day was picked, and then
    // DATEPICKED holds it in the display style.
    bool PickDate(const std::optional<QVariant>& pvDate = std::nullopt);
    void DoCalendar(const QDate& date);

    QString DATEPICKED;
    // The picked date as "YYYY/MM/DD", empty when nothing was picked this time.
    QString tag() const { return tag_; }

    QLabel* imgPrev;
    QLabel* Label1;
    QLabel* imgNext;
    QLabel* lblDate;
    QPushButton* cmdExit;
    Grid* fgCal;

    void Form_Load();
    void Form_Deactivate();
    void imgPrev_Click();
    void imgNext_Click();
    void fgCal_Click();
    void cmdExit_Click();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class LoadedOnFirstUse<frmFgDate>; // the one window, made on first use
    frmFgDate();
    void moveMonth(int months, const QString& label);
    // The day the selected cell shows (the opened one on an empty cell).
    QDate shownDate() const;
    // Arrows move the day, PageUp/PageDown the month, Enter or Space picks;
    // false for a key the grid handles itself.
    bool calendarKey(QKeyEvent* event);

    QString tag_;
};
