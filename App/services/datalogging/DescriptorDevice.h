#pragma once
#include <QIODevice>

namespace nb {

// A write-only device over an open descriptor that keeps the system's reason of a failed write
// (an errno value): QFile answers only that writing failed, and a message must say why. The
// descriptor stays open; the caller owns it.
class DescriptorDevice : public QIODevice {
public:
    explicit DescriptorDevice(int fd);

    // The errno of the first failed write; 0 while every write went through.
    int SystemError() const { return m_error; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    int m_fd;
    int m_error = 0;
};

} // namespace nb
