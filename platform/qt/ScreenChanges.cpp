/*
 * Funnels screen reports from the toolkit and from the X server into one callback. The toolkit's
 * signals call it at once, while server reports share one queued call; without a QGuiApplication
 * the toolkit's signals are not connected.
 */
#include "platform/qt/ScreenChanges.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

ScreenChanges::ScreenChanges(std::function<void()> changed)
    : changed_(std::move(changed)), serverChanges_([this] {
          // Right after the batch of reports this one came with.
          if (serverChangePending_)
              return;
          serverChangePending_ = true;
          QMetaObject::invokeMethod(
              this,
              [this] {
                  // Cleared before the callback, so that a report arriving while it runs queues
                  // another call instead of being lost.
                  serverChangePending_ = false;
                  changed_();
              },
              Qt::QueuedConnection);
      })
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(application, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed_();
    });
    // The screen that goes is out of the list by now.
    connect(application, &QGuiApplication::screenRemoved, this, [this] { changed_(); });
    connect(application, &QGuiApplication::primaryScreenChanged, this, [this] { changed_(); });
}

void ScreenChanges::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { changed_(); });
}

} // namespace platform
