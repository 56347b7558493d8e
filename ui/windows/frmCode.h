#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class Grid;
class QKeyEvent;
class QLineEdit;

// The suite's pick list: rows of code and description from a statement; the
// chosen row goes into the caller's fields (ShowPick) or back as a value
// (PickItem). Created on first use and hidden after each pick, so it keeps its
// position, rows and titles; its close box unloads it.
template <class Window> class LoadedOnFirstUse;

class frmCode : public QDialog {
    Q_OBJECT
public:
    static frmCode& form();
    static void Unload();

    bool ShowPick(const QString& pvSQL, QLineEdit* ptxt1, QLineEdit* ptxt2,
                  const std::optional<QString>& pvLabel1 = std::nullopt,
                  const std::optional<QString>& pvLabel2 = std::nullopt);
    bool PickItem(const QString& pvSQL, QString& pvItem, const QString& pvStart = {});
    bool FGLoad_NoRedraw(Grid* pFG, const QString& pvSQL, long* pvRecCount = nullptr);

    QString fvCode;
    QPointer<QLineEdit> ptxt1;
    QPointer<QLineEdit> ptxt2;
    Grid* fgCode;

    void Form_Load();
    void Form_KeyDown(int keyCode, bool& handled);
    void fgCode_Click();
    void fgCode_KeyDown(int keyCode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend class LoadedOnFirstUse<frmCode>; // the one window, made on first use
    frmCode();
    void pick();

    bool unloaded_ = false;
};
