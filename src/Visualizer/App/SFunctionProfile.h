#pragma once

#include <QObject>
#include <QString>

// The timing record of one measured function: how often it ran and how long
// it took in all. Held by value in the visualizer's profile map, so a copy
// is a new object with the same three values.
class SFunctionProfile : public QObject
{
public:
    SFunctionProfile() = default;
    SFunctionProfile(const QString &name, int callCount, int totalDuration)
        : name(name), callCount(callCount), totalDuration(totalDuration)
    {
    }
    SFunctionProfile(const SFunctionProfile &other)
        : QObject(), name(other.name), callCount(other.callCount), totalDuration(other.totalDuration)
    {
    }
    SFunctionProfile &operator=(const SFunctionProfile &other)
    {
        name = other.name;
        callCount = other.callCount;
        totalDuration = other.totalDuration;
        return *this;
    }

    // Milliseconds per call; 0 before the first call.
    double average() const { return callCount > 0 ? double(totalDuration) / callCount : 0.0; }
    double total() const { return double(totalDuration); }

    QString name; // "Class::method"
    qint32 callCount = 0;
    qint32 totalDuration = 0; // milliseconds
};
