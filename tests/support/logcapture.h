#pragma once

#include <QString>
#include <QStringList>

// Starts the real logger in a fresh folder and reads back what it wrote.
class LogCapture {
public:
    // Resets any earlier logger and initialises one under `appSupportDir`
    // (a fresh temporary folder when empty).
    explicit LogCapture(const QString &appSupportDir = QString());
    ~LogCapture();

    QString folder() const;
    // Every line of today's file after the pending batches are written.
    QStringList lines() const;
    QString text() const;
    bool contains(const QString &needle) const;

private:
    QString m_base;
    bool m_ownsBase = false;
};
