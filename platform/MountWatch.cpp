/*
 * Holds the mount table open and turns the notifier's signal into a callback, reading the table to
 * its end before each one.
 */
#include "platform/MountWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace kel {

MountWatch::MountWatch(std::function<void()> onChange, const FilePath& table, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)) {
    fd_ = ::open(table.bytes().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    drain();
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
        drain();
        if (onChange_) onChange_();
    });
}

MountWatch::~MountWatch() {
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void MountWatch::drain() {
    // Reading the whole table again clears the condition until the next
    // change.
    ::lseek(fd_, 0, SEEK_SET);
    char buffer[4096];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace kel
