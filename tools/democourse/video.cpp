/*
 * Encodes synthetic test sound and pictures into WMV files through GStreamer pipelines described
 * as gst-launch text. writeIntroVideo checks the length, creates the folder and composes the text;
 * runEncoder parses it, sets the output path, hooks a probe onto the video encoder and plays the
 * pipeline until it ends or fails. Text and code meet only through the element names "out" and
 * "venc", so a rename must be made in both. Errors travel back as strings, with an empty one for
 * success.
 */
#include "tools/democourse/video.h"

#include <gst/gst.h>

namespace tavrin::democourse {
namespace {

// The caps in pipelineText repeat this rate as framerate=25/1; if only one changes, the picture no
// longer lasts as long as the sound.
constexpr int kFps = 25;
constexpr int kAudioBuffersPerSecond = 100;  // 441 samples at 44.1 kHz

bool hasElement(const char* name)
{
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory)
        return false;
    gst_object_unref(factory);
    return true;
}

// The buffer counts make the test sources finite, and that is what brings the end of stream
// runToEos waits for. For 15 seconds they are 1500 sound buffers and 375 frames. Both branches end
// at "m.", the muxer named at the start.
std::string pipelineText(int seconds, bool withPicture)
{
    const std::string audio = "audiotestsrc num-buffers=" + std::to_string(seconds * kAudioBuffersPerSecond)
                              + " samplesperbuffer=441 freq=440 volume=0.3 ! audioconvert ! audioresample"
                                " ! audio/x-raw,rate=44100,channels=2 ! avenc_wmav2 ! queue ! m. ";
    std::string text = "asfmux name=m ! filesink name=out " + audio;
    if (withPicture) {
        // The caption needs the pango plugin, which not every machine has.
        const std::string caption = hasElement("textoverlay") ? "textoverlay text=\"Quenmor intro\" font-desc=\"Sans 40\" ! "
                                                              : "";
        text += "videotestsrc num-buffers=" + std::to_string(seconds * kFps)
                + " pattern=smpte ! video/x-raw,width=640,height=480,framerate=25/1 ! " + caption
                + "videoconvert ! avenc_wmv2 name=venc bitrate=1000000 ! queue ! m. ";
    }
    return text;
}

// The libav video encoders stamp their output from 1000 hours on, with a
// segment to match, and asfmux ignores segments: players would then drop every
// frame as lying past the end. Restamp to running time from zero.
GstPadProbeReturn toRunningTime(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* segment = static_cast<GstSegment*>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT)
            return GST_PAD_PROBE_OK;
        // Keeps the encoder's segment for the buffers that follow, which need it to work out their
        // running time. The copy must come before the event is released.
        gst_event_copy_segment(event, segment);
        GstSegment zero;
        gst_segment_init(&zero, GST_FORMAT_TIME);
        gst_event_unref(event);
        // The probe replaces the event in place: the old one was released above, and the new one
        // now belongs to the pad.
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_segment(&zero);
        return GST_PAD_PROBE_OK;
    }
    // This may return a copy and give up the old buffer, so the result has to be stored back into
    // info below.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    // With a segment starting at 1000 hours, a stamp of 1000 hours and 40 ms becomes 40 ms, the
    // place of the second frame at 25 fps.
    GST_BUFFER_PTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    GST_BUFFER_DTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

std::string runToEos(GstElement* pipeline)
{
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return "the pipeline would not start";
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 600 seconds of real time, however long the video is. A null message means that
    // time ran out.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 600 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    std::string error;
    if (!message) {
        error = "timed out";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* gerror = nullptr;
        gst_message_parse_error(message, &gerror, nullptr);
        error = gerror ? gerror->message : "unknown error";
        g_clear_error(&gerror);
    }
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // Stops the streaming threads and closes the output file, after an error or a timeout as well
    // as after a normal end.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return error;
}

}  // namespace

std::string writeIntroVideo(const std::filesystem::path& path, int seconds, bool withPicture)
{
    if (seconds < 1)
        return "the video needs at least one second";
    // With an error code the call does not throw for a folder it cannot create, so the failure is
    // returned as text like the others.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        return "cannot create " + path.parent_path().string() + ": " + ec.message();
    return runEncoder(pipelineText(seconds, withPicture), path);
}

std::string runEncoder(const std::string& launch, const std::filesystem::path& path)
{
    gst_init(nullptr, nullptr);
    GError* gerror = nullptr;
    GstElement* pipeline = gst_parse_launch(launch.c_str(), &gerror);
    // A parse error can come together with a partly built pipeline, so the error is tested first
    // and the pipeline released if there is one.
    if (gerror) {
        std::string error = std::string("cannot build the encoder (are gstreamer1.0-plugins-bad and "
                                        "gstreamer1.0-libav installed?): ")
                            + gerror->message;
        g_clear_error(&gerror);
        if (pipeline)
            gst_object_unref(pipeline);
        return error;
    }
    if (GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out")) {
        // Setting the path as a property keeps it out of the parsed text, where spaces or quotes
        // would need escaping.
        g_object_set(sink, "location", path.c_str(), nullptr);
        gst_object_unref(sink);
    }
    // The probe reads and writes this local from a streaming thread, so it has to live until the
    // pipeline has stopped.
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    // A sound-only description has no "venc", so no probe is added and its time stamps stay as
    // they are.
    if (GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline), "venc")) {
        GstPad* pad = gst_element_get_static_pad(encoder, "src");
        gst_pad_add_probe(pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          toRunningTime, &segment, nullptr);
        gst_object_unref(pad);
        gst_object_unref(encoder);
    }
    std::string error = runToEos(pipeline);
    gst_object_unref(pipeline);
    return error.empty() ? error : "encoding " + path.string() + " failed: " + error;
}

}  // namespace tavrin::democourse
