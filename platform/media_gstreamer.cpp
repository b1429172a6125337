// The media system over GStreamer: a playbin per open file, the picture into
// an appsink (newest frame kept as a QImage), the sound into the first audio
// output that works, or into a clocked fakesink when none does.
#include "platform/media.h"

#include "content/contentpath.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>

namespace tv::media {

namespace {

System* g_override = nullptr;

// How long open() waits for the first frames (or an error) before giving up.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;

// The device's own error codes (0: none).
enum : int { kStateChangeFailed = 1, kSeekFailed = 2 };

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kFrameFormat = "BGRx";  // the bytes of QImage::Format_RGB32
#else
constexpr const char* kFrameFormat = "xRGB";
#endif

void ensureGstreamer()
{
    static bool ready = false;
    if (ready)
        return;
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw EMCIDeviceError(text.isEmpty() ? QStringLiteral("Unknown error code") : text);
    }
    ready = true;
}

QString takeErrorText(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    QString text = error && error->message ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return text.isEmpty() ? QStringLiteral("Unknown error code") : text;
}

bool isFakeSink(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") == 0;
}

// autoaudiosink picks its output when it goes to READY; with no working
// output it settles for an internal fake sink.
bool autoAudioOutputWorks(GstElement* autoSink)
{
    if (gst_element_set_state(autoSink, GST_STATE_READY) != GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(autoSink, GST_STATE_NULL);
        return false;
    }
    bool real = false;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(autoSink));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        if (!isFakeSink(GST_ELEMENT(g_value_get_object(&item))))
            real = true;
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_element_set_state(autoSink, GST_STATE_NULL);
    return real;
}

// A new reference (not floating). Probed once per process: outputs come and
// go rarely, and each failed probe prints the sound libraries' complaints.
GstElement* makeAudioSink()
{
    static int outputWorks = -1;  // -1: not probed yet
    if (outputWorks != 0) {
        if (GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr)) {
            gst_object_ref_sink(sink);
            if (outputWorks == 1)
                return sink;
            outputWorks = autoAudioOutputWorks(sink) ? 1 : 0;
            if (outputWorks == 1)
                return sink;
            gst_object_unref(sink);
        } else {
            outputWorks = 0;
        }
    }
    // sync=true keeps the pipeline on the clock, so the picture runs in real time.
    GstElement* fake = gst_element_factory_make("fakesink", nullptr);
    if (fake) {
        gst_object_ref_sink(fake);
        g_object_set(fake, "sync", TRUE, nullptr);
    }
    return fake;
}

// The bytes as a Windows file function reads them ("\" is a separator),
// made absolute against the current folder.
QByteArray localPath(const QByteArray& path8)
{
    const std::string local = tavrin::content::toLocalPath8(
        std::string_view(path8.constData(), size_t(path8.size())),
        tavrin::content::CodePage::threadCodePage());
    QByteArray path = QByteArray::fromStdString(local);
    if (!path.startsWith('/')) {
        gchar* cwd = g_get_current_dir();
        path = QByteArray(cwd) + '/' + path;
        g_free(cwd);
    }
    return path;
}

class GstDevice final : public Device {
public:
    GstDevice() : ui_(std::make_unique<QObject>()) {}
    ~GstDevice() override;

    void open(const QByteArray& path8);

    bool hasVideo() const override { return hasVideo_; }
    QSize videoSize() const override { return currentFrame().size(); }
    int play() override;
    int pause() override;
    int stop() override;
    int seek(qint64 ms) override;
    qint64 position() const override;
    qint64 length() const override;
    bool isPlaying() const override { return playing_ && !atEnd_; }
    bool isPaused() const override { return paused_; }
    QImage currentFrame() const override
    {
        QMutexLocker lock(&frameMutex_);
        return frame_;
    }
    QString errorText(int code) const override;

private:
    static GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer self);
    static GstFlowReturn onPreroll(GstAppSink* sink, gpointer self);
    static GstFlowReturn onSample(GstAppSink* sink, gpointer self);
    void takeSample(GstSample* sample);
    void readBus();
    int changeTo(GstState state, bool playing, bool paused);

    std::unique_ptr<QObject> ui_;  // lives on the UI thread: queued calls land there
    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    std::atomic<bool> busReadQueued_{false};
    std::atomic<bool> frameQueued_{false};

    mutable QMutex frameMutex_;
    QImage frame_;

    bool hasVideo_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool atEnd_ = false;
    bool seekPending_ = false;
    qint64 seekTarget_ = 0;
    mutable qint64 length_ = 0;
    QString streamError_;
};

GstDevice::~GstDevice()
{
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);  // joins the streaming threads
    if (bus_) {
        gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
        gst_object_unref(bus_);
    }
    if (pipeline_)
        gst_object_unref(pipeline_);
    // ui_ goes last; with it go the queued calls still waiting.
}

void GstDevice::open(const QByteArray& path8)
{
    const QByteArray path = localPath(path8);
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.constData(), nullptr, &error);
    if (!uri) {
        const QString text = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw EMCIDeviceError(text.isEmpty() ? QStringLiteral("Unknown error code") : text);
    }

    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (pipeline_)
        gst_object_ref_sink(pipeline_);
    GstElement* videoSink = gst_element_factory_make("appsink", nullptr);
    GstElement* audioSink = makeAudioSink();
    if (!pipeline_ || !videoSink || !audioSink) {
        g_free(uri);
        if (videoSink)
            gst_object_unref(gst_object_ref_sink(videoSink));
        if (audioSink)
            gst_object_unref(audioSink);
        throw EMCIDeviceError(QStringLiteral("Your GStreamer installation is missing a plug-in."));
    }

    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, kFrameFormat, nullptr);
    g_object_set(videoSink, "caps", caps, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &GstDevice::onPreroll;
    callbacks.new_sample = &GstDevice::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(videoSink), &callbacks, this, nullptr);

    g_object_set(pipeline_, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);
    gst_object_unref(audioSink);

    bus_ = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus_, &GstDevice::onBusMessage, this, nullptr);

    // Synchronous: wait for the preroll, so the first frame is there on return.
    const GstStateChangeReturn ret = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE) {
        // The failing element has posted its error by now, if it gave one.
        GstMessage* msg = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR);
        const QString text = msg ? takeErrorText(msg) : QStringLiteral("Unknown error code");
        if (msg)
            gst_message_unref(msg);
        throw EMCIDeviceError(text);
    }
    const gint64 deadline = g_get_monotonic_time() + gint64(kOpenTimeout / GST_USECOND);
    bool prerolled = ret != GST_STATE_CHANGE_ASYNC;
    while (!prerolled) {
        const gint64 left = std::max<gint64>(deadline - g_get_monotonic_time(), 0);
        GstMessage* msg = gst_bus_timed_pop_filtered(bus_, GstClockTime(left) * GST_USECOND,
                                                     GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE));
        if (!msg)
            throw EMCIDeviceError(QStringLiteral("The media did not open within %1 seconds").arg(kOpenTimeout / GST_SECOND));
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            const QString text = takeErrorText(msg);
            gst_message_unref(msg);
            throw EMCIDeviceError(text);
        }
        prerolled = GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline_);
        gst_message_unref(msg);
    }

    gint videoStreams = 0;
    g_object_get(pipeline_, "n-video", &videoStreams, nullptr);
    hasVideo_ = videoStreams > 0;
}

int GstDevice::changeTo(GstState state, bool playing, bool paused)
{
    if (gst_element_set_state(pipeline_, state) == GST_STATE_CHANGE_FAILURE)
        return kStateChangeFailed;
    playing_ = playing;
    paused_ = paused;
    return 0;
}

int GstDevice::play()
{
    if (atEnd_)
        return 0;  // playing from the end is over at once
    return changeTo(GST_STATE_PLAYING, true, false);
}

int GstDevice::pause()
{
    return changeTo(GST_STATE_PAUSED, false, true);
}

int GstDevice::stop()
{
    const int rc = changeTo(GST_STATE_PAUSED, false, false);
    return rc ? rc : seek(0);
}

int GstDevice::seek(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    const qint64 len = length();
    if (len > 0)
        ms = std::min(ms, len);
    if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                 GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 gint64(ms) * GST_MSECOND))
        return kSeekFailed;
    atEnd_ = false;
    // Until the seek completes the pipeline may still report the old position.
    seekPending_ = true;
    seekTarget_ = ms;
    return 0;
}

qint64 GstDevice::position() const
{
    if (atEnd_)
        return length();
    if (seekPending_)
        return seekTarget_;
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &pos) || pos < 0)
        return 0;
    return pos / gint64(GST_MSECOND);
}

qint64 GstDevice::length() const
{
    if (length_ <= 0) {
        gint64 dur = 0;
        if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &dur) && dur > 0)
            length_ = dur / gint64(GST_MSECOND);
    }
    return length_;
}

QString GstDevice::errorText(int code) const
{
    if (!streamError_.isEmpty())
        return streamError_;
    switch (code) {
    case kStateChangeFailed:
        return QStringLiteral("The media could not change its state");
    case kSeekFailed:
        return QStringLiteral("The media could not seek");
    default:
        return {};
    }
}

// Streaming threads post here; the bus is read on the UI thread.
GstBusSyncReply GstDevice::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* d = static_cast<GstDevice*>(self);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_DURATION_CHANGED:
        if (!d->busReadQueued_.exchange(true))
            QMetaObject::invokeMethod(d->ui_.get(), [d] { d->readBus(); }, Qt::QueuedConnection);
        return GST_BUS_PASS;
    default:
        gst_message_unref(message);  // a dropping handler owns the message
        return GST_BUS_DROP;
    }
}

void GstDevice::readBus()
{
    busReadQueued_ = false;
    while (GstMessage* msg = gst_bus_pop(bus_)) {
        switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_ERROR:
            streamError_ = takeErrorText(msg);
            playing_ = false;
            break;
        case GST_MESSAGE_EOS:
            // The device stays open, standing at the end.
            atEnd_ = true;
            playing_ = false;
            seekPending_ = false;
            break;
        case GST_MESSAGE_ASYNC_DONE:
            seekPending_ = false;
            break;
        case GST_MESSAGE_DURATION_CHANGED:
            length_ = 0;
            break;
        default:
            break;
        }
        gst_message_unref(msg);
    }
}

GstFlowReturn GstDevice::onPreroll(GstAppSink* sink, gpointer self)
{
    if (GstSample* sample = gst_app_sink_pull_preroll(sink))
        static_cast<GstDevice*>(self)->takeSample(sample);
    return GST_FLOW_OK;
}

GstFlowReturn GstDevice::onSample(GstAppSink* sink, gpointer self)
{
    if (GstSample* sample = gst_app_sink_pull_sample(sink))
        static_cast<GstDevice*>(self)->takeSample(sample);
    return GST_FLOW_OK;
}

// On a streaming thread: copy the picture out, then tell the UI thread once.
void GstDevice::takeSample(GstSample* sample)
{
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    QImage image;
    if (buffer && caps && gst_video_info_from_caps(&info, caps)) {
        GstVideoFrame frame;
        if (gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                           GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                           GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                        .copy();
            gst_video_frame_unmap(&frame);
        }
    }
    gst_sample_unref(sample);
    if (image.isNull())
        return;
    {
        QMutexLocker lock(&frameMutex_);
        frame_ = std::move(image);
    }
    if (!frameQueued_.exchange(true))
        QMetaObject::invokeMethod(ui_.get(), [this] {
            frameQueued_ = false;
            if (frameReady)
                frameReady();
        }, Qt::QueuedConnection);
}

class GstSystem final : public System {
public:
    std::unique_ptr<Device> open(const QByteArray& path8) override
    {
        ensureGstreamer();
        auto device = std::make_unique<GstDevice>();
        device->open(path8);
        return device;
    }
};

}  // namespace

System& System::instance()
{
    static GstSystem real;
    return g_override ? *g_override : real;
}

void System::setInstance(System* system)
{
    g_override = system;
}

}  // namespace tv::media
