// The media system over GStreamer: a pipeline per open file that reads it
// through filesrc into decodebin, the picture into an appsink
// (newest frame kept as a QImage), the sound into the first audio output that
// works, or into a clocked fakesink when none does. Only regular local files
// are opened and only local demuxers, parsers and decoders are plugged: no
// element that reaches the network takes part.
#include "platform/media.h"

#include "content/contentpath.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace tv::media {

namespace {

// How long open() waits for the first frames (or an error) before giving up,
// and how often meanwhile it looks for a demuxer that gave up unheard (µs).
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
constexpr gint64 kStallCheck = 20000;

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

// The sound outputs in the order they are tried: the sound servers first
// (PipeWire serves PulseAudio's clients too), then the devices. openalsink,
// which autoaudiosink would also try, is left out: it only wraps these, and
// its probe prints OpenAL's and ALSA's complaints on the terminal.
constexpr const char* kAudioOutputs[] = {"pulsesink", "pipewiresink", "alsasink", "jackaudiosink", "oss4sink", "osssink"};

// An output works when it can open its device, which it does going to READY.
bool audioOutputWorks(const char* name)
{
    GstElement* sink = gst_element_factory_make(name, nullptr);
    if (!sink)
        return false;
    gst_object_ref_sink(sink);
    const bool works = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return works;
}

// A new reference (not floating); any thread. Probed once per process:
// outputs come and go rarely.
GstElement* makeAudioSink()
{
    static QMutex mutex;
    static std::optional<QByteArray> output;  // empty: none works
    {
        QMutexLocker lock(&mutex);
        if (!output) {
            output = QByteArray();
            for (const char* name : kAudioOutputs)
                if (audioOutputWorks(name)) {
                    output = QByteArray(name);
                    break;
                }
        }
    }
    if (!output->isEmpty())
        if (GstElement* sink = gst_element_factory_make(output->constData(), nullptr))
            return GST_ELEMENT(gst_object_ref_sink(sink));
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
    const std::string local = tavrin::content::toLocalPath8(std::string_view(path8.constData(), size_t(path8.size())),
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
    static int onAutoplugSelect(GstElement*, GstPad*, GstCaps* caps, GstElementFactory* factory, gpointer self);
    static void onPadAdded(GstElement*, GstPad* pad, gpointer self);
    static void onElementAdded(GstBin*, GstElement* element, gpointer self);
    bool demuxerGaveUp() const;
    GstElement* makeVideoSink();
    QString openError(const QString& text) const;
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

    // Set on streaming threads while the open waits.
    mutable QMutex plugMutex_;
    bool videoLinked_ = false;
    bool audioLinked_ = false;
    QString refused_;                    // the media type of the first element we would not plug
    std::vector<GstElement*> demuxers_;  // references of ours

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
    for (GstElement* demuxer : demuxers_)
        gst_object_unref(demuxer);
    if (pipeline_)
        gst_object_unref(pipeline_);
    // ui_ goes last; with it go the queued calls still waiting.
}

void GstDevice::open(const QByteArray& path8)
{
    const QByteArray path = localPath(path8);
    // A FIFO or a device would block the opening thread in open() for good;
    // a missing file is left to filesrc, which names the failure.
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EMCIDeviceError(S_ISDIR(st.st_mode) ? QStringLiteral("The media is a folder, not a file")
                                                  : QStringLiteral("The media is not a regular file"));

    pipeline_ = gst_pipeline_new(nullptr);
    gst_object_ref_sink(pipeline_);
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    if (!source || !decoder) {
        for (GstElement* e : {source, decoder})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        throw EMCIDeviceError(QStringLiteral("Your GStreamer installation is missing a plug-in."));
    }
    g_object_set(source, "location", path.constData(), nullptr);
    // Streams it cannot decode stay inside; with none left it fails the open.
    g_object_set(decoder, "expose-all-streams", FALSE, nullptr);
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(&GstDevice::onAutoplugSelect), this);
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&GstDevice::onPadAdded), this);
    g_signal_connect(decoder, "element-added", G_CALLBACK(&GstDevice::onElementAdded), this);
    gst_bin_add_many(GST_BIN(pipeline_), source, decoder, nullptr);
    gst_element_link(source, decoder);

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
        throw EMCIDeviceError(openError(text));
    }
    const gint64 deadline = g_get_monotonic_time() + gint64(kOpenTimeout / GST_USECOND);
    bool prerolled = ret != GST_STATE_CHANGE_ASYNC;
    while (!prerolled) {
        const gint64 left = std::max<gint64>(deadline - g_get_monotonic_time(), 0);
        GstMessage* msg = gst_bus_timed_pop_filtered(bus_, GstClockTime(std::min(left, kStallCheck)) * GST_USECOND,
                                                     GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE));
        if (!msg && demuxerGaveUp()) {
            msg = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR);  // its error, if it got through after all
            if (!msg)
                throw EMCIDeviceError(QStringLiteral("The media is damaged or cut short: no stream in it could be read"));
        }
        if (!msg) {
            if (left == 0)
                throw EMCIDeviceError(
                    QStringLiteral("The media did not open within %1 seconds").arg(kOpenTimeout / GST_SECOND));
            continue;
        }
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            const QString text = takeErrorText(msg);
            gst_message_unref(msg);
            throw EMCIDeviceError(openError(text));
        }
        prerolled = GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline_);
        gst_message_unref(msg);
    }
    QMutexLocker lock(&plugMutex_);
    hasVideo_ = videoLinked_;
}

// A refusal of ours explains the failure better than what decodebin makes of it.
QString GstDevice::openError(const QString& text) const
{
    QMutexLocker lock(&plugMutex_);
    if (refused_.isEmpty())
        return text;
    return QStringLiteral("The media is a network stream (%1), which the player does not play").arg(refused_);
}

// On a streaming thread. Local demuxers, parsers and decoders only: the
// adaptive demuxers fetch their segments themselves, and the network
// depayloaders and demuxers belong with sockets.
int GstDevice::onAutoplugSelect(GstElement*, GstPad*, GstCaps* caps, GstElementFactory* factory, gpointer self)
{
    enum { kTry = 0, kSkip = 2 };  // GstAutoplugSelectResult
    const QByteArray klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const bool local = (klass.contains("Demuxer") || klass.contains("Decoder") || klass.contains("Parser"))
                       && !klass.contains("Network") && !klass.contains("Adaptive");
    if (local)
        return kTry;
    auto* d = static_cast<GstDevice*>(self);
    QMutexLocker lock(&d->plugMutex_);
    if (d->refused_.isEmpty() && caps && !gst_caps_is_empty(caps))
        d->refused_ = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    return kSkip;
}

// On a streaming thread: the first raw picture to the appsink, the first
// raw sound to the audio output, anything else into a sink that takes all.
void GstDevice::onPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    auto* d = static_cast<GstDevice*>(self);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const QByteArray kind = caps && !gst_caps_is_empty(caps)
                                ? QByteArray(gst_structure_get_name(gst_caps_get_structure(caps, 0)))
                                : QByteArray();
    if (caps)
        gst_caps_unref(caps);

    bool video = false, audio = false;
    {
        QMutexLocker lock(&d->plugMutex_);
        video = kind == "video/x-raw" && !std::exchange(d->videoLinked_, true);
        audio = kind == "audio/x-raw" && !std::exchange(d->audioLinked_, true);
    }
    std::vector<GstElement*> chain;
    if (video)
        chain = {gst_element_factory_make("videoconvert", nullptr), d->makeVideoSink()};
    else if (audio)
        chain = {gst_element_factory_make("audioconvert", nullptr), gst_element_factory_make("audioresample", nullptr),
                 makeAudioSink()};
    // Hold one reference of our own to each, floating or not.
    for (GstElement* e : chain)
        if (e && g_object_is_floating(e))
            gst_object_ref_sink(e);
    if (chain.empty() || std::find(chain.begin(), chain.end(), nullptr) != chain.end()) {
        for (GstElement* e : chain)
            if (e)
                gst_object_unref(e);
        if (video) {
            QMutexLocker lock(&d->plugMutex_);
            d->videoLinked_ = false;  // no picture will come
        }
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        gst_object_ref_sink(sink);
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        chain = {sink};
    }
    for (GstElement* e : chain)
        gst_bin_add(GST_BIN(d->pipeline_), e);
    for (size_t i = 1; i < chain.size(); ++i)
        gst_element_link(chain[i - 1], chain[i]);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        gst_element_sync_state_with_parent(*it);
    GstPad* sinkPad = gst_element_get_static_pad(chain.front(), "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    for (GstElement* e : chain)
        gst_object_unref(e);
}

// On a streaming thread: decodebin plugs a demuxer.
void GstDevice::onElementAdded(GstBin*, GstElement* element, gpointer self)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory || !strstr(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS), "Demuxer"))
        return;
    auto* d = static_cast<GstDevice*>(self);
    QMutexLocker lock(&d->plugMutex_);
    d->demuxers_.push_back(GST_ELEMENT(gst_object_ref(element)));
}

// decodebin drops an error that a demuxer in pull mode raises while it is
// being activated (a file cut inside its header does that now and then), and
// then nothing more happens. Such a demuxer has stopped its task without
// having made a single stream.
bool GstDevice::demuxerGaveUp() const
{
    QMutexLocker lock(&plugMutex_);
    for (GstElement* demuxer : demuxers_) {
        GstPad* sinkPad = gst_element_get_static_pad(demuxer, "sink");
        const bool stopped = sinkPad && gst_pad_get_task_state(sinkPad) == GST_TASK_PAUSED;
        if (sinkPad)
            gst_object_unref(sinkPad);
        GST_OBJECT_LOCK(demuxer);
        const bool noStreams = demuxer->numsrcpads == 0;
        GST_OBJECT_UNLOCK(demuxer);
        if (stopped && noStreams)
            return true;
    }
    return false;
}

GstElement* GstDevice::makeVideoSink()
{
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink)
        return nullptr;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, kFrameFormat, nullptr);
    g_object_set(sink, "caps", caps, "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &GstDevice::onPreroll;
    callbacks.new_sample = &GstDevice::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    return sink;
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
    if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                 gint64(ms) * GST_MSECOND))
        return kSeekFailed;
    // At the end it stands there, as after the end of the stream: a paused
    // pipeline would report no position and no end.
    atEnd_ = len > 0 && ms == len;
    // Until the seek completes the pipeline may still report the old position.
    seekPending_ = !atEnd_;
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
    case kStateChangeFailed: return QStringLiteral("The media could not change its state");
    case kSeekFailed: return QStringLiteral("The media could not seek");
    default: return {};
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
            QMetaObject::invokeMethod(
                d->ui_.get(), [d] { d->readBus(); }, Qt::QueuedConnection);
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
        case GST_MESSAGE_ASYNC_DONE: seekPending_ = false; break;
        case GST_MESSAGE_DURATION_CHANGED: length_ = 0; break;
        default: break;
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
            image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                           GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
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
        QMetaObject::invokeMethod(
            ui_.get(),
            [this] {
                frameQueued_ = false;
                if (frameReady)
                    frameReady();
            },
            Qt::QueuedConnection);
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

System& gstreamerSystem()
{
    static GstSystem real;
    return real;
}

}  // namespace tv::media
