#pragma once

#include "report/windows/preview_window.h"

#include <QImage>

// The preview window for reports that carry the company logo at the head of
// each page and signature lines at its foot (SignedDocument).
class frmPrintSign : public PreviewWindow {
    Q_OBJECT
public:
    explicit frmPrintSign(QWidget* parent = nullptr);

    static frmPrintSign& instance();

    SignedDocument& signedDocument() { return static_cast<SignedDocument&>(document()); }
    QString& fvSignLine1;
    QString& fvSignLine2;
    // The logo picture holder: never shown, drawn on every page.
    QImage& imgLogo;

    static QString defaultSignLine() { return SignedDocument::defaultSignLine(); }

private:
    frmPrintSign(std::unique_ptr<SignedDocument> document, QWidget* parent);
    void Form_Load();
};
