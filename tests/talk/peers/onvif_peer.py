#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A second, independent stream camera for the talk tests: GStreamer's RTSP server with its
ONVIF back-channel, on 127.0.0.1 at a free port (or the one given), offering one G.711 talk
track and writing what arrives, decoded, to a 16-bit WAV file that is whole after every write.

Prints "listening rtsp://127.0.0.1:PORT/stream1" and then "ready" on stdout, and serves until
SIGINT or SIGTERM. Each session that sets up the talk track also prints "session N" when its
PLAY is answered, so a test can wait for it.
"""
import argparse
import signal
import struct
import sys
import threading

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

CODECS = {
    # encoding-name, static payload type, depayloader, decoder
    "pcmu": ("PCMU", 0, "rtppcmudepay", "mulawdec"),
    "pcma": ("PCMA", 8, "rtppcmadepay", "alawdec"),
}
RATE = 8000


class WavFile:
    """A mono 16-bit WAV whose header is rewritten after each write, so that the file reads
    whole however the peer ends."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "wb")
        self._bytes = 0
        self._header()
        self._file.flush()

    def _header(self):
        self._file.seek(0)
        self._file.write(b"RIFF" + struct.pack("<I", 36 + self._bytes) + b"WAVEfmt ")
        self._file.write(struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16))
        self._file.write(b"data" + struct.pack("<I", self._bytes))

    def append(self, data):
        with self._lock:
            self._file.seek(0, 2)
            self._file.write(data)
            self._bytes += len(data)
            self._header()
            self._file.flush()


class Peer:
    def __init__(self, args):
        name, payload, depay, decoder = CODECS[args.codec]
        self.wav = WavFile(args.wav)
        self.medias = []
        self.sessions = 0
        self.server = GstRtspServer.RTSPOnvifServer.new()
        self.server.set_address("127.0.0.1")
        self.server.set_service(str(args.port))
        factory = GstRtspServer.RTSPOnvifMediaFactory.new()
        # Made from Python, the factory builds no media until it is told the ONVIF media type.
        factory.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
        # What the camera sends: silence from its microphone (the media needs one stream out).
        factory.set_launch(
            "( audiotestsrc is-live=true wave=silence ! audio/x-raw,rate=8000,channels=1 ! "
            "mulawenc ! rtppcmupay name=pay0 )")
        caps = ("application/x-rtp,media=audio,payload=%d,clock-rate=%d,encoding-name=%s"
                % (payload, RATE, name))
        factory.set_backchannel_launch(
            '( capsfilter caps="%s" name=depay_backchannel ! %s ! %s ! audioconvert ! '
            "audio/x-raw,format=S16LE,channels=1 ! appsink name=talk_sink emit-signals=true "
            "sync=false async=false )" % (caps, depay, decoder))
        factory.set_backchannel_bandwidth(64000)
        factory.connect("media-configure", self.on_media_configure)
        self.server.get_mount_points().add_factory("/stream1", factory)
        self.server.connect("client-connected", self.on_client)

    def on_media_configure(self, factory, media):
        self.medias.append(media)
        sink = media.get_element().get_by_name("talk_sink")
        if sink is not None:
            sink.connect("new-sample", self.on_sample)
        pipeline = media.get_element().get_parent()
        # One lost talk packet would reach the FEC decoder as a lost-packet event, which can
        # abort the server; no lost-packet events are made at all.
        if pipeline is not None:
            pipeline.connect("deep-element-added", self.on_element_added)

    def on_element_added(self, bin_, sub_bin, element):
        factory = element.get_factory()
        kind = factory.get_name() if factory is not None else ""
        if kind == "rtpbin":
            element.set_property("do-lost", False)
            element.connect("new-jitterbuffer",
                            lambda _bin, jitter, _session, _ssrc: jitter.set_property("do-lost", False))
        elif kind == "rtpjitterbuffer":
            element.set_property("do-lost", False)

    def on_sample(self, sink):
        sample = sink.emit("pull-sample")
        if sample is not None:
            buffer = sample.get_buffer()
            ok, info = buffer.map(Gst.MapFlags.READ)
            if ok:
                self.wav.append(bytes(info.data))
                buffer.unmap(info)
        return Gst.FlowReturn.OK

    def on_client(self, server, client):
        client.connect("setup-request", lambda c, ctx: self.start_sources())
        client.connect("play-request", self.on_play)

    def on_play(self, client, ctx):
        self.start_sources()
        self.sessions += 1
        print("session %d" % self.sessions, flush=True)
        # The media's state settles a moment later; look again then.
        GLib.timeout_add(100, self.start_sources_once)
        GLib.timeout_add(500, self.start_sources_once)

    def start_sources_once(self):
        self.start_sources()
        return False

    def start_sources(self):
        # The server sometimes leaves the talk track's receiving elements stopped after SETUP,
        # so nothing is delivered: every element behind the pipeline's state is brought up to it.
        for media in self.medias:
            pipeline = media.get_element().get_parent()
            if pipeline is None:
                continue
            _, state, _ = pipeline.get_state(0)
            if state < Gst.State.PAUSED:
                continue
            iterator = pipeline.iterate_recurse()
            while True:
                result, element = iterator.next()
                if result != Gst.IteratorResult.OK:
                    if result == Gst.IteratorResult.RESYNC:
                        iterator.resync()
                        continue
                    break
                _, current, _ = element.get_state(0)
                if current < state and not element.is_locked_state():
                    element.set_state(state)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=0, help="RTSP port (0: a free one)")
    parser.add_argument("--codec", choices=sorted(CODECS), default="pcmu")
    parser.add_argument("--wav", required=True, help="where the decoded talk track goes")
    args = parser.parse_args()
    Gst.init(None)
    peer = Peer(args)
    loop = GLib.MainLoop()
    if peer.server.attach(None) == 0:
        print("onvif_peer: cannot listen on 127.0.0.1:%d" % args.port, file=sys.stderr)
        return 1
    for number in (signal.SIGINT, signal.SIGTERM):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    print("listening rtsp://127.0.0.1:%d/stream1" % peer.server.get_bound_port(), flush=True)
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
