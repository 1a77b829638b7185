#pragma once
// Runs the local service (devservice) as a child process on a free loopback port for the
// lifetime of the object, with its data in a temporary directory that starts as a copy of
// the shipped data set and that the test may change at any time.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class DevServiceProcess {
public:
    // extraArguments: e.g. {"--fault", "stall", "--stall-seconds", "30"}.
    explicit DevServiceProcess(const QStringList& extraArguments = {});
    ~DevServiceProcess();
    DevServiceProcess(const DevServiceProcess&) = delete;
    DevServiceProcess& operator=(const DevServiceProcess&) = delete;

    bool IsRunning() const { return port_ > 0; }
    int Port() const { return port_; }
    // "127.0.0.1:<port>", the form the WebHost and LocationSite settings take.
    QString HostAndPort() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString Url(const QString& path) const;

    QString DataDir() const { return data_.path(); }
    void WriteDataFile(const QString& name, const QByteArray& bytes) const;

    // Points the program's [Service] WebHost and LocationSite settings at this service.
    void UseForService() const;

private:
    QTemporaryDir data_;
    QProcess process_;
    int port_ = 0;
};

// The shipped data set of devservice.
QString ShippedDevServiceData();
