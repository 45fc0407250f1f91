#!/usr/bin/env python3
"""Writes the harnesses' seed corpora: a handful of well-formed request programs each, in the
input formats described at the top of control_device_fuzzer.cpp, ks_property_request.h (the
topology and wave property harnesses) and pin_create_fuzzer.cpp; compiled resource images and
dialog templates for resource_image_fuzzer.cpp and dialog_template_fuzzer.cpp; language files for
language_file_fuzzer.cpp; mixer settings files for settings_file_fuzzer.cpp; registry values for
registry_value_fuzzer.cpp."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Indices into kIceApiCodes (driver/include/ice_api.h).
GETCARDS, GETCARDINFO, OUTVOLUME, OUTMUTE = 0, 1, 2, 3
GETPEAKMETERS, SAMPLERATE, AC97WRITE, WAITREMOTECMD = 9, 10, 15, 17
ASIO_GETLATENCYLIST, ASIO_ACQUIRE, ASIO_PREPARE, ASIO_START, ASIO_STOP = 19, 23, 24, 26, 27
ASIO_SETBLOCKSIZE, ASIO_RELEASE, ASIO_WAITBUFFERSWITCH, ASIO_EXCHANGEBUFFERS = 30, 36, 37, 39

# Placements of a neither-buffered pointer (fuzz/user_buffers.h).
INSIDE, ACROSS, PAST_END, NULL, READ_ONLY, FREED, PROGRAM = range(7)


def length(n):
    """The control harness's length encoding of n bytes."""
    if n < 160:
        return struct.pack('<H', n)
    if n == 136:
        return struct.pack('<H', 0x4004)
    return struct.pack('<H', 0x8000 | n)


def record(card=1, set_flag=0, selector=0, value=0):
    return struct.pack('<IB3xIII', card, set_flag, selector, 0, value) + bytes(116)


def fill(data, n):
    """Fill bytes the harness reads for a block of n bytes (at most 512)."""
    n = min(n, 512)
    return (data + bytes(n))[:n]


def buffered(code, inp=b'', in_len=None, out_len=0, handle=0):
    in_len = len(inp) if in_len is None else in_len
    out = bytes([handle & 3, code]) + length(in_len) + length(out_len)
    if in_len:
        out += fill(inp, in_len)
    if out_len:
        out += fill(inp, out_len)
    return out


def exchange(where, frames, handle=0):
    in_len = 16 * frames
    out = bytes([(handle & 3) | (where << 2), ASIO_EXCHANGEBUFFERS]) + length(in_len) + length(0)
    if where == INSIDE:
        out += bytes([0]) + fill(b'\x11' * 64, 10 * in_len)
    elif where == ACROSS:
        out += struct.pack('<H', 5 * in_len) + fill(b'', 5 * in_len // 2 * 2)
    elif where == PAST_END:
        out += bytes([64]) + fill(b'', 65) + bytes([8])
    elif where == PROGRAM:
        out += struct.pack('<H', 0)
    return out + bytes([NULL])


def step(kind, handle, extra=b''):
    return bytes([0x80 | (kind << 2) | handle]) + extra


CANCEL, POLL, CLOSE, SLEEP = range(4)


# Flags of a buffered request with misplaced buffers (control_device_fuzzer.cpp, BufferedPlacement).
ACROSS_FLAG, NULL_FLAG, READ_ONLY_FLAG, PROGRAM_FLAG = 1 << 2, 2 << 2, 3 << 2, 4 << 2


def control_seeds():
    req = lambda **kw: record(**kw)
    asio_open = (buffered(ASIO_ACQUIRE, req(card=0, value=1), out_len=4)
                 + buffered(ASIO_SETBLOCKSIZE, req(card=0, value=192), out_len=4))
    return {
        'card-list': buffered(GETCARDS, out_len=20) + buffered(GETCARDINFO, req(), out_len=136),
        'out-volume': (buffered(OUTVOLUME, req(set_flag=1, selector=0x00000003, value=0x40), out_len=136)
                       + buffered(OUTVOLUME, req(selector=0x00000003), out_len=136)
                       + buffered(OUTMUTE, req(card=2, set_flag=1, selector=0x00050001, value=1), out_len=136)),
        'peaks-and-rate': (buffered(GETPEAKMETERS, req(card=3), out_len=80, handle=2)
                           + buffered(SAMPLERATE, req(set_flag=1, value=96000), out_len=136)
                           + buffered(AC97WRITE, struct.pack('<I', 0x00020808), out_len=0)),
        'asio-session': (asio_open + buffered(ASIO_PREPARE, out_len=4) + buffered(ASIO_START, req(card=0), out_len=4)
                         + exchange(INSIDE, 192) + buffered(ASIO_STOP, out_len=4)
                         + buffered(ASIO_RELEASE, out_len=4)),
        'asio-exchange-pointers': (asio_open + exchange(ACROSS, 192) + exchange(PAST_END, 192)
                                   + exchange(READ_ONLY, 192) + exchange(FREED, 192) + exchange(PROGRAM, 192)),
        'held-waits': (buffered(WAITREMOTECMD, handle=2) + buffered(ASIO_ACQUIRE, req(card=0, value=1), out_len=4, handle=3)
                       + buffered(ASIO_WAITBUFFERSWITCH, handle=3) + step(CANCEL, 2) + step(SLEEP, 0, b'\x10\x00')
                       + step(CLOSE, 3)),
        # Buffered requests whose buffers the I/O manager refuses (a length past the block, none,
        # a read-only output) and the program's own memory, which it copies as given.
        'buffered-overruns': (bytes([ACROSS_FLAG, GETCARDINFO]) + length(136) + length(136)
                              + struct.pack('<H', 63) + fill(b'\x01', 64) + struct.pack('<H', 99) + fill(b'', 100)
                              + bytes([NULL_FLAG, OUTVOLUME]) + length(136) + length(136)
                              + bytes([READ_ONLY_FLAG, OUTVOLUME]) + length(136) + length(136)
                              + bytes([PROGRAM_FLAG, GETCARDS]) + length(0) + length(20) + struct.pack('<H', 7)),
        'latency-list': buffered(ASIO_GETLATENCYLIST, out_len=48) + bytes([0x00, 192, 5]) + length(136) + length(4),
    }


# Topology harness.
AUDIO, PIN, TOPOLOGY = 0, 1, 2
GET, SET, BASIC, GET_NODE, SET_NODE, BASIC_NODE = 0, 1, 2, 6, 4, 5
VOLUMELEVEL, MUX_SOURCE, MUTE = 4, 12, 13
PROP24, PROP32, PROP40 = 0, 1, 2


def value_length(n):
    usual = [0, 1, 2, 3, 4, 5, 8, 12, 16, 20, 24, 28, 32, 40, 64]
    return struct.pack('<H', usual.index(n) if n in usual else 0xC000 | n)


def ks(card, kset, kid, verb, node=0, channel=1, prop=PROP40, value=b'', value_len=None):
    value_len = len(value) if value_len is None else value_len
    prop_len = [24, 32, 40][prop]
    out = bytes([card, kset, kid, verb, node, channel, prop]) + bytes(48) + value_length(value_len)
    out += bytes([0, 0])  # both buffers inside their blocks
    out += bytes([0]) + bytes(min(prop_len, 512))
    out += bytes([0]) + fill(value, value_len)
    return out


def topology_seeds():
    vol = struct.pack('<i', -6 * 65536)
    return {
        'volume': (ks(0, AUDIO, VOLUMELEVEL, SET_NODE, node=1, value=vol)
                   + ks(0, AUDIO, VOLUMELEVEL, GET_NODE, node=1, value_len=4)
                   + ks(1, AUDIO, VOLUMELEVEL, GET_NODE, node=2, channel=2, value_len=4)),
        'mute': (ks(2, AUDIO, MUTE, SET_NODE, node=3, value=struct.pack('<I', 1))
                 + ks(2, AUDIO, MUTE, GET_NODE, node=3, value_len=4)),
        'mux': (ks(1, AUDIO, MUX_SOURCE, SET_NODE, node=25, prop=PROP32, value=struct.pack('<I', 2))
                + ks(1, AUDIO, MUX_SOURCE, GET_NODE, node=25, prop=PROP32, value_len=4)),
        'basic-support': ks(0, AUDIO, VOLUMELEVEL, BASIC_NODE, node=1, value_len=64),
        'pins': (ks(0, PIN, 1, GET, prop=PROP24, value_len=4)
                 + ks(0, PIN, 3, GET, node=0, prop=PROP32, value_len=0)
                 + ks(0, PIN, 3, GET, node=0, prop=PROP32, value_len=1024)
                 + ks(1, PIN, 12, GET, node=2, prop=PROP32, value_len=40)),
        'topology': (ks(2, TOPOLOGY, 0, GET, prop=PROP24, value_len=1024) + ks(2, TOPOLOGY, 1, GET, prop=PROP24, value_len=1024)
                     + ks(2, TOPOLOGY, 2, GET, prop=PROP24, value_len=1024)
                     + ks(2, TOPOLOGY, 3, GET, node=4, prop=PROP32, value_len=64)),
    }


# Wave property harness: the same request format, its own set table (index 5 is the DAC node type).
CTYPES, DATAFLOW, DATARANGES, COMMUNICATION, CATEGORY, NAME = 1, 2, 3, 7, 11, 12
CATEGORIES, NODES, CONNECTIONS, NODE_NAME = 0, 1, 2, 3
CHANNEL_CONFIG = 3
CONNECTION, CONNECTION_STATE = 4, 0


def wave_property_seeds():
    return {
        'pins': (ks(0, PIN, CTYPES, GET, prop=PROP24, value_len=4)
                 + ks(0, PIN, DATAFLOW, GET, node=2, prop=PROP32, value_len=4)
                 + ks(0, PIN, COMMUNICATION, GET, node=3, prop=PROP32, value_len=4)
                 + ks(1, PIN, CATEGORY, GET, node=0, prop=PROP32, value_len=16)
                 + ks(2, PIN, NAME, GET, node=2, prop=PROP32, value_len=0)),
        'data-ranges': (ks(0, PIN, DATARANGES, GET, node=2, prop=PROP32, value_len=0)
                        + ks(0, PIN, DATARANGES, GET, node=2, prop=PROP32, value_len=1024)
                        + ks(1, PIN, DATARANGES, GET, node=0, prop=PROP32, value_len=1024)
                        + ks(2, PIN, DATARANGES, GET, node=1, prop=PROP32, value_len=1024)),
        'channel-config': (ks(0, AUDIO, CHANNEL_CONFIG, SET_NODE, node=1, value=struct.pack('<I', 0x63F))
                           + ks(2, AUDIO, CHANNEL_CONFIG, SET_NODE, node=1, value=struct.pack('<I', 0x3F))
                           + ks(1, AUDIO, CHANNEL_CONFIG, SET_NODE, node=1, value=struct.pack('<I', 3))
                           + ks(1, AUDIO, CHANNEL_CONFIG, BASIC_NODE, node=1, value_len=64)),
        # On the pins (handles 3-5 render, 6-8 capture): the connection state walked up and down.
        'pin-state': b''.join(ks(h, CONNECTION, CONNECTION_STATE, SET, prop=PROP24, value=struct.pack('<I', st))
                              for h, st in ((3, 1), (3, 2), (3, 3), (6, 3), (4, 1), (3, 0), (6, 0)))
                     + ks(3, CONNECTION, CONNECTION_STATE, GET, prop=PROP24, value_len=4)
                     + ks(7, CONNECTION, CONNECTION_STATE, BASIC, prop=PROP24, value_len=64)
                     + ks(5, PIN, DATARANGES, GET, node=2, prop=PROP32, value_len=1024),
        'topology': (ks(0, TOPOLOGY, CATEGORIES, GET, prop=PROP24, value_len=1024)
                     + ks(0, TOPOLOGY, NODES, GET, prop=PROP24, value_len=1024)
                     + ks(1, TOPOLOGY, CONNECTIONS, GET, prop=PROP24, value_len=1024)
                     + ks(2, TOPOLOGY, NODE_NAME, GET, node=1, prop=PROP32, value_len=64)),
    }


# Pin creation harness (pin_create_fuzzer.cpp).
OPEN, CLIENT_OPEN, STATE, WRITE, READ, SET_FORMAT, POSITION, INTERSECT, SLEEP_STEP, CLOSE_PIN = range(10)
USER_OPEN, USER_STATE, USER_STREAM, USER_CLOSE = range(10, 14)
SET_VERB, GET_VERB = 0, 1
KS_STOP, KS_ACQUIRE, KS_PAUSE, KS_RUN = range(4)
RENDER_PIN, CAPTURE_PIN = 2, 0


def wave(tag=0, channels=0, rate=0, bits=0, align=0, cb=0):
    """Table picks (0: PCM, 2 channels, 48000 Hz, 16 bits, a consistent block, the usual cbSize)."""
    return bytes([tag, channels, rate, bits, align, cb]) + struct.pack('<HI', 0, 0x3) + bytes([0])


def data_format(size=0, major=0, sub=0, specifier=0, **w):
    return bytes([size, major, sub, specifier]) + wave(**w)


def pin_step(op, slot=0):
    return bytes([(slot << 4) | op])


def user_stream(read, used, extent, data=b''):
    """One stream request with one well-placed header (the harness fills the header block first)."""
    n = extent if read else used
    return (bytes([read, 0, 0]) + bytes(56) + struct.pack('<HH', extent, used) + bytes([0, 0])
            + fill(data, n))


def user_states(slot, *states):
    return b''.join(pin_step(USER_STATE, slot) + bytes([SET_VERB, st]) for st in states)


def pin_seeds():
    play = pin_step(OPEN) + bytes([0, RENDER_PIN]) + data_format()
    run = pin_step(STATE) + bytes([KS_RUN])
    stop = pin_step(STATE) + bytes([KS_STOP])
    return {
        'play': play + pin_step(WRITE) + struct.pack('<H', 4096) + run + pin_step(SLEEP_STEP) + bytes([30])
                + pin_step(POSITION) + stop + pin_step(CLOSE_PIN),
        'record': (pin_step(OPEN, 1) + bytes([1, CAPTURE_PIN]) + data_format() + pin_step(STATE, 1) + bytes([KS_RUN])
                   + pin_step(SLEEP_STEP) + bytes([20]) + pin_step(READ, 1) + struct.pack('<H', 2048)
                   + pin_step(STATE, 1) + bytes([KS_STOP])),
        'multichannel': (pin_step(OPEN) + bytes([0, RENDER_PIN]) + data_format(size=128, channels=4, bits=1, tag=1, cb=0)
                         + pin_step(STATE) + bytes([KS_PAUSE]) + pin_step(SET_FORMAT) + data_format(channels=3)
                         + pin_step(STATE) + bytes([KS_RUN]) + pin_step(SLEEP_STEP) + bytes([12])),
        'client': (pin_step(CLIENT_OPEN, 2) + bytes([2, 0]) + wave(channels=3)
                   + pin_step(CLIENT_OPEN, 3) + bytes([2, 1]) + wave() + pin_step(STATE, 2) + bytes([KS_RUN])
                   + pin_step(STATE, 3) + bytes([KS_RUN]) + pin_step(SLEEP_STEP, 2) + bytes([15])),
        # Found: a read of an empty capture queue passed null pointers to memcpy.
        'pin_create-empty-capture-read': (pin_step(OPEN, 1) + bytes([1, CAPTURE_PIN]) + data_format()
                                          + pin_step(READ, 1) + struct.pack('<H', 0)),
        'user-play': (pin_step(USER_OPEN) + bytes([0, RENDER_PIN, 0]) + data_format()
                      + user_states(0, KS_ACQUIRE, KS_PAUSE) + pin_step(USER_STREAM) + user_stream(0, 4096, 4096, b'\x05' * 64)
                      + user_states(0, KS_RUN) + pin_step(SLEEP_STEP) + bytes([20]) + pin_step(USER_STATE)
                      + bytes([GET_VERB, 0]) + user_states(0, KS_STOP) + pin_step(USER_CLOSE)),
        'user-record': (pin_step(USER_OPEN, 1) + bytes([1, CAPTURE_PIN, 0]) + data_format()
                        + user_states(1, KS_ACQUIRE, KS_PAUSE, KS_RUN) + pin_step(USER_STREAM, 1)
                        + user_stream(1, 0, 1920) + user_states(1, KS_STOP)),
        'user-cut-name': (pin_step(USER_OPEN) + bytes([2, RENDER_PIN, 224 + 16]) + data_format()
                          + pin_step(USER_OPEN, 1) + bytes([2, RENDER_PIN, 224 + 31]) + data_format(size=128)),
        'intersect': (pin_step(INTERSECT) + bytes([0, RENDER_PIN, 0, 0, 0, 0, 8, 16, 24, 1, 5])
                      + pin_step(INTERSECT) + bytes([1, CAPTURE_PIN, 0, 4, 0, 0, 2, 16, 32, 2, 3])
                      + pin_step(INTERSECT) + bytes([2, 3, 200, 0, 0, 0, 2, 16, 16, 3, 3])),
    }


def utf16z(text):
    return text.encode('utf-16-le') + b'\0\0'


def pad4(data):
    return data + bytes(-len(data) % 4)


def res_record(rtype, name, data, language=0x0409):
    """One record of a compiled resource file: ordinal type and name, DWORD-aligned."""
    header = struct.pack('<IIHHHHIHHII', len(data), 32, 0xFFFF, rtype, 0xFFFF, name, 0, 0x1030, language, 0, 0)
    return pad4(header + data)


def res_image(*records):
    return res_record(0, 0, b'', 0) + b''.join(records)


def dialog_template(extended, font, items):
    """A dialog template with stock-class items (x, y, cx, cy, id, class ordinal, title)."""
    style = 0x80C80080 | (0x40 if font else 0)
    if extended:
        out = struct.pack('<HHIIIHhhhh', 1, 0xFFFF, 0, 0, style, len(items), 0, 0, 185, 196)
    else:
        out = struct.pack('<IIHhhhh', style, 0, len(items), 0, 0, 185, 196)
    out += b'\0\0\0\0' + utf16z('Panel')
    if font:
        out += struct.pack('<H', 8) + (struct.pack('<HBB', 400, 0, 1) if extended else b'') + utf16z('MS Shell Dlg')
    for (x, y, cx, cy, ident, cls, title) in items:
        out = pad4(out)
        if extended:
            out += struct.pack('<IIIhhhhI', 0, 0, 0x50010000, x, y, cx, cy, ident)
        else:
            out += struct.pack('<IIhhhhH', 0x50010000, 0, x, y, cx, cy, ident)
        out += struct.pack('<HH', 0xFFFF, cls) + utf16z(title) + b'\0\0'
    return out


def string_block(*texts):
    out = b''
    for i in range(16):
        text = texts[i] if i < len(texts) else ''
        out += struct.pack('<H', len(text)) + text.encode('utf-16-le')
    return out


def version_block(key, value_type, value, children=b''):
    body = pad4(struct.pack('<HHH', 0, 0, value_type) + utf16z(key))
    value_length = len(value) // 2 if value_type == 1 else len(value)
    body = pad4(body + value) + children
    return pad4(struct.pack('<HHH', len(body), value_length, value_type) + body[6:])


def version_resource():
    fixed = struct.pack('<13I', 0xFEEF04BD, 0x10000, 0x5000A, 41, 0x5000A, 0, 0x3F, 0, 0x40004, 2, 0, 0, 0)
    strings = version_block('040904b0', 1, b'', version_block('CompanyName', 1, utf16z('Kestrune'))
                            + version_block('FileVersion', 1, utf16z('5.10.0.41')))
    info = version_block('StringFileInfo', 1, b'', strings)
    translation = version_block('VarFileInfo', 1, b'', version_block('Translation', 0, struct.pack('<HH', 0x409, 1200)))
    return version_block('VS_VERSION_INFO', 0, fixed, info + translation)


def bitmap():
    return struct.pack('<IiiHHIIiiII', 40, 2, 2, 1, 1, 0, 8, 0, 0, 2, 0) + bytes([0, 0, 0, 0, 255, 255, 255, 0]) \
        + bytes([0x80, 0, 0, 0, 0x40, 0, 0, 0])


def icon_image(hotspot=None):
    header = struct.pack('<IiiHHIIiiII', 40, 2, 4, 1, 32, 0, 24, 0, 0, 0, 0)
    image = header + bytes(16) + bytes(8)
    return (struct.pack('<HH', *hotspot) + image) if hotspot else image


def menu_template():
    return struct.pack('<HH', 0, 0) + struct.pack('<H', 0x90) + utf16z('Tray') \
        + struct.pack('<HH', 0, 163) + utf16z('Show') + struct.pack('<HH', 0x80, 164) + utf16z('Exit')


def resource_seeds():
    dialog = dialog_template(True, True, [(7, 7, 171, 154, 1001, 0x80, 'Asio Buffersize'), (128, 172, 50, 16, 1, 0x80, 'OK')])
    return {
        'every-kind': res_image(
            res_record(6, 9, string_block('', 'Kestrune ASIO Control Panel', 'Buffer size')),
            res_record(6, 9, string_block('', 'Kestrune ASIO-Systemsteuerung'), 0x0407),
            res_record(5, 102, dialog), res_record(4, 162, menu_template()),
            res_record(9, 170, struct.pack('<HHHH', 0x09, ord('S'), 163, 0) + struct.pack('<HHHH', 0x91, 0x73, 164, 0)),
            res_record(2, 130, bitmap()), res_record(3, 1, icon_image()), res_record(1, 2, icon_image((3, 5))),
            res_record(16, 1, version_resource())),
        'classic-dialog': res_image(res_record(5, 7, dialog_template(False, False, [(1, 2, 3, 4, 5, 0x81, '')]))),
    }


def dialog_seeds():
    return {
        'ex-with-font': bytes([6, 13]) + dialog_template(True, True, [(7, 7, 171, 154, 1001, 0x80, 'Group'),
                                                                      (17, 24, 151, 85, 1000, 0x85, '')]),
        'classic-with-font': bytes([6, 13]) + dialog_template(False, True, [(128, 172, 50, 16, 1, 0x80, 'OK')]),
        'classic-no-font': bytes([8, 16]) + dialog_template(False, False, [(7, 41, 40, 14, 1, 0x80, 'OK'),
                                                                           (3, 5, 90, 12, 1000, 0x81, '')]),
        'page': bytes([8, 16]) + struct.pack('<IIHhhhh', 0x40000000, 0, 0, 0, 0, 0, 0) + b'\0\0\0\0' + utf16z('A'),
    }


def language_seeds():
    """A control byte (mode, language, English too, subfolder), then a language file."""
    german, english, russian = 0 << 2, 1 << 2, 2 << 2
    ansi = b'[Strings]\r\n137=Haupt\r\n0x41e=Neu starten\r\n138=A\\nB\\t\\\\n\r\n100=\r\n57600=Datei\r\n'
    wide = ('\ufeff[Strings]\n137=\u00c4nderung\n0x8c=Mitte\n').encode('utf-16-le')
    return {
        'ansi-file-first': bytes([2 | german]) + ansi,
        'ansi-resources-first': bytes([3 | german | 0x40]) + ansi,
        'utf16-files-only': bytes([0 | german | 0x20]) + wide,
        'english-fallback': bytes([2 | russian | 0x20]) + b'[Strings]\n2000=Only in English\n137=Main\n',
        'duplicates-and-odd-keys': bytes([2 | english]) + b'[strings]\n137=a\n137=b\n-1=c\n99999999999=d\n=e\n[Other]\n138=f\n',
    }


def settings_seeds():
    """Mixer settings files: a whole file as the panel writes it, and its awkward cousins."""
    device = 'Kestrune Wave\t1280\t1 104\n'
    hardware = ('Begin NonWSS Settings: ' + device + 'SpeakerMode 6\nFront12Mode 1\nSPDIFConfig 65540\n'
                'SPDIFSource 1\nDigInSource 1\nOut0Source 1\nDefSampleRate 96000\n')
    controls = ('Begin settings: ' + device + 'F\t1\t 1\t(Back Mute)\nE\t2\t 1024 2048\t(Back Volume)\n'
                '0\t1\t 65023\t(Master Volume)\n18\t6\t 0 0 1 0 0 0\t(Recording Source)\n'
                '10\t1\t 48623\t(Microphone Volume)\n1C\t2\t 25368 25368\t(Line Volume)\n'
                'End settings: ' + device)
    return {
        'whole-file': (hardware + controls).encode(),
        'controls-only': controls.encode(),
        'keys-reordered-and-odd': (b'DefSampleRate 0x7D00\nSPDIFConfig -1\nFront12Mode 2\nOut0SourceX 1\n'
                                   b'SpeakerMode 0x140004\nDigInSource 01\n' + controls.encode()),
        'bad-control-lines': (b'Begin settings\n18\t6\t 1 1 0 0 0 0\nE\t3\t 1 2 3\nE\t2\t -1 70000\n'
                              b'7FFFFFF0\t1\t 1\nE\t2\t 0x400\r\n' + b'x' * 600 + b'\nF\t1\t 1\nEnd settings\nE\t2\t 7 7'),
    }


REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ = 1, 3, 4, 7


def reg_value(what, type_, data, name=None):
    """One record of the registry harness: the value, its name when it takes one, type and data."""
    out = bytes([what])
    if name is not None:
        units = name.encode('utf-16-le')
        n = len(units) // 2
        out += bytes([n]) if n < 255 else bytes([255]) + struct.pack('<H', n)
        out += units
    out += bytes([type_]) if type_ < 255 else bytes([255]) + struct.pack('<I', type_)
    return out + struct.pack('<H', len(data)) + data


def colour_set(background, text, static, high, low, style):
    return struct.pack('<6I', background, text, static, high, low, style)


def registry_seeds():
    panel = b''.join(reg_value(i, REG_DWORD, struct.pack('<I', v)) for i, v in
                     enumerate([1031, 0x504141, 0xB9B9B9, 0xEB786E, 0x005AFF, 0x00FF00, 9]))
    sets = (reg_value(9, REG_BINARY, colour_set(0x594437, 0x6BB6FA, 0xB47800, 0xFF, 0xFF00, 0x19), 'Mine') +
            reg_value(9, REG_BINARY, colour_set(0, 0xFFFFFF, 0x808080, 0xFF, 0xFF00, 0x08), 'Grey') +
            reg_value(7, REG_BINARY, colour_set(0x101010, 0xE0E0E0, 0x8080FF, 0xFF, 0xFF00, 0x09)))
    return {
        'panel-values': panel,
        'colour-sets': sets,
        'wrong-types-and-sizes': (reg_value(1, REG_SZ, 'Blue'.encode('utf-16-le')) + reg_value(6, REG_BINARY, b'\x09') +
                                  reg_value(0, REG_DWORD, b'\x07\x04\x00\x00\x00\x00') +
                                  reg_value(9, REG_BINARY, bytes(25), 'Long') +
                                  reg_value(9, REG_DWORD, bytes(24), 'Dword') +
                                  reg_value(10, REG_MULTI_SZ, bytes(24)) + reg_value(7, 0x12345678, bytes(24))),
        'long-names': (reg_value(9, REG_BINARY, bytes(24), 'n' * 259) + reg_value(9, REG_BINARY, bytes(24), 'm' * 260) +
                       reg_value(8, REG_BINARY, bytes(24), 'x' * 300) + reg_value(9, REG_BINARY, bytes(24), '- Default -')),
        'huge-and-deleted': (reg_value(2, REG_SZ, bytes(60000)) + reg_value(9, REG_BINARY, bytes(40000), 'Big') +
                             bytes([12]) + reg_value(9, REG_BINARY, bytes(24), 'After')),
    }


def write(harness, seeds):
    folder = os.path.join(HERE, harness)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    write('control_device_fuzzer', control_seeds())
    write('topology_property_fuzzer', topology_seeds())
    write('wave_property_fuzzer', wave_property_seeds())
    write('pin_create_fuzzer', pin_seeds())
    write('resource_image_fuzzer', resource_seeds())
    write('dialog_template_fuzzer', dialog_seeds())
    write('language_file_fuzzer', language_seeds())
    write('settings_file_fuzzer', settings_seeds())
    write('registry_value_fuzzer', registry_seeds())
