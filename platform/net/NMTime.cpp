#include "NMTime.h"

#include <QtEndian>

namespace {

constexpr qsizetype kAnswerBytes = 4;

} // namespace

TNMTime::TNMTime(QObject *owner) : TPowersock(owner)
{
    Port = kTimePort;
}

quint32 TNMTime::TimeInt()
{
    const TQueryScope scope(*this);
    QByteArray answer;
    try {
        Open();
        answer = ReadExactly(kAnswerBytes);
    } catch (...) {
        Close();
        throw;
    }
    // Closed on success as well: the server sends one answer per connection.
    Close();
    return qFromBigEndian<quint32>(answer.constData());
}
