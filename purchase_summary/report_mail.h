#pragma once

#include "platform/mail/mail.h"
#include "purchase_summary/purchase_report.h"

#include <QString>
#include <QStringList>

#include <functional>

// The headless report's files by mail: one message to every recipient with
// the files the run wrote attached and a short text giving the period, the
// criteria and the grand total. The server comes from the [Mail] section of
// the settings file; its password only from the settings store (KV_ORB,
// DBPWD, MAILPWD, scrambled like the database passwords).

inline const QString kMailSection = QStringLiteral("Mail");

struct ReportMailSettings {
    mail::Server server;
    QString from;
};

// [Mail] of the file: Server, Port, Security, From, User, CAFile (a relative
// CAFile lies beside the file). The reason the section cannot serve, or the
// empty text. A password written in the file is refused, never read.
QString readReportMailSettings(const QString& iniFile, ReportMailSettings& settings);

// The addresses of --mail-to (separated by commas). The reason the list is
// refused, or the empty text.
QString splitMailRecipients(const QString& list, QStringList& recipients);

// What the run found, as the message tells it.
struct ReportMailFacts {
    ReportFields fields;
    QString total;
    int suppliers = 0;
    QStringList files; // the files written, in the order they were written
};

QString defaultReportMailSubject(const ReportFields& fields);
QString reportMailBody(const ReportMailFacts& facts, const QStringList& attached);

// Builds the whole message from the files as they are now, then sends it; a
// file that is not a regular file (a device, a pipe) is not attached and goes
// to *skipped. Throws Failure: a file that cannot be read (nothing is sent
// then), or the server's refusal with the password masked; FailNo::Cancelled
// when stop said yes on the way (the server delivers nothing).
void SendReportMail(const ReportMailSettings& settings, const QStringList& to, const QString& subject,
                    const ReportMailFacts& facts, const std::function<bool()>& stop, QStringList* skipped);
