#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QuoteNotifier;

// GETs one short quote of the given categories from the quote service
// (OutsideServices::quoteService): "c" once per code in order (one empty "c"
// for none), then "encode", "charset" and "max_length". The "hitokoto" text
// of the reply, or none for any failure. Never throws.
QCoro::Task<std::optional<QString>> fetchHitokotoQuote(QStringList categories);

// Fetches a quote for the categories the user chose (none when the service
// is off, without asking it) and stores it in the notifier, which notifies
// whatever came back.
QCoro::Task<> refreshHitokotoQuote(QPointer<QuoteNotifier> notifier);
