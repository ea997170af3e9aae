#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target from the fixtures the tests already have
(tests/fixtures) and a few small hand-made inputs. Run it from this folder; the corpus/ files
are committed. Each target's entry point says how it reads its input; where it takes steering
bytes first, the seeds carry them in front of the fixture.
"""
import os
import re
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, '..', 'fixtures')


def fixture(*parts):
    with open(os.path.join(FIX, *parts), 'rb') as f:
        return f.read()


def reset(target):
    folder = os.path.join(HERE, target, 'corpus')
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    return folder


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def profile():
    out = reset('profile')
    folder = os.path.join(FIX, 'profile')
    for i, name in enumerate(sorted(os.listdir(folder))):
        # 24 steering bytes: buffer size, then the change (op, section, key, value).
        steer = bytes([(i * 7) % 40, i % 4 | 0x10, 0, 3, 1, 2, 3, 4, 0x85, 6, 7]).ljust(24, b'\x01')
        write(out, name, steer + fixture('profile', name))


def registry():
    out = reset('registry')
    write(out, 'export.reg', b'\x00' + fixture('registry', 'export.reg'))
    write(out, 'regedit4.reg', b'\x03' + b'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Firm]\r\n'
          b'"Name"="Gr\xf6\xdfe"\r\n"Path"=hex(2):25,41,25,00\r\n\r\n')
    write(out, 'unreadable.reg', b'\x1e' + b'Windows Registry Editor Version 5.00\r\n\r\n'
          b'[HKEY_LOCAL_MACHINE\\Software]\r\n"BadDword"=dword:1234567890\r\n"BadHex"=hex:zz,01\r\n'
          b'"Open"="no end\r\n"Type"=hex(q):00\r\n"Good"=dword:1\r\n[NotAHive\\x]\r\n'
          b'[-HKEY_LOCAL_MACHINE\\Software\\Gone]\r\n"Del"=-\r\n\r\n')


def plant():
    out = reset('plant')
    for name in sorted(os.listdir(os.path.join(FIX, 'model'))):
        if name.endswith('.bin'):
            # First byte: the content mask (whole tree, short-term storage, data logging).
            for mask in range(3):
                write(out, '%d_%s' % (mask, name), bytes([mask]) + fixture('model', name))


def stdvalues():
    out = reset('stdvalues')
    for name in sorted(os.listdir(os.path.join(FIX, 'model'))):
        if name.endswith('.bin'):
            write(out, name, fixture('model', name))
    for name in sorted(os.listdir(os.path.join(FIX, 'stdvalues'))):
        if name.endswith('.std'):
            write(out, name, fixture('stdvalues', name))


def evmem():
    out = reset('evmem')
    for name in sorted(os.listdir(os.path.join(FIX, 'evmem'))):
        if name.endswith('.bin'):
            write(out, name, b'\x00' + fixture('evmem', name))
    # Mode 1: three driver records (type, number, reserved, time, seven values), then a device
    # file with template lines.
    def record(kind, number, time, values):
        return struct.pack('<ihHi7i', kind, number, 0, time, *values)
    records = (record(1, 12, 1700000000, [0] * 7) + record(3, 3, 1700000000, [1234] + [0] * 6)
               + record(4, 5, 1700000000, [1, 2, 3, 4, 5, 6, 7]))
    lines = ('\r\n'.join([
        ';=FSP0 H\'2000', ';=FSPL 50 ; Eintr\xe4ge', ';=FSPA 12,"\xdcbertemperatur"',
        ';=FSPB H\'0007, "Netzausfall" , "0000 s"', ';=FSPC 3,"Maximaler Strom","00.0 A",0.1',
        ';=FSPD 5,"Aus","U=%d V I=%d A %d %d %d %d %d",1,1,1,1,1,1,1',
        ';=FSPA 13,"Fortsetzung \\', '  zweite Zeile"', '']) + '\x1a').encode('cp1252')
    write(out, 'templates.asm', b'\x01' + records + lines)


def recording():
    out = reset('recording')
    write(out, 'file.tmp', b'\x00' + fixture('ring', 'n3c2.tmp'))
    write(out, 'file_sts.tmp', b'\x01' + fixture('ring', 'n3c2.tmp'))
    write(out, 'archive_memory.bin', b'\x02' + fixture('ring', 'buffers.bin'))
    write(out, 'archive_file.bin', b'\x03' + fixture('ring', 'buffers.bin'))


def test_source(*parts):
    with open(os.path.join(HERE, '..', *parts), encoding='utf-8') as f:
        return f.read()


def c_string(text):
    """A C or C++ string literal's contents as the bytes the test builds from it (UTF-8)."""
    out = text.encode('utf-8').decode('unicode_escape').encode('latin-1')
    return out


def dib():
    out = reset('dib')
    folder = os.path.join(FIX, 'bitmaps')
    for name in sorted(os.listdir(folder)):
        if name.endswith('.bmp') or name.endswith('.dib'):
            data = fixture('bitmaps', name)
            if len(data) <= 64 * 1024:
                write(out, name, data)


def formatted():
    out = reset('formatted')
    # Mode 0: tagged lines of the formatted-text tests; mode 1: stored forms.
    sources = re.findall(r'\{u"((?:[^"\\]|\\.)*)", \{', test_source('Util', 'FormatedStringTest.cpp'))
    sources += ['a<b>bold</b><color=ff00>c<font face=Courier>d', 'a|b<b>c|d',
                '<font face=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789>x']
    for i, text in enumerate(sources):
        write(out, 'tags_%02d.txt' % i, b'\x00' + c_string(text))
    write(out, 'stored.bin', b'\x01' + fixture('archive', 'formatted.bin'))


def valuedef():
    out = reset('valuedef')
    text = test_source('App', 'model', 'values', 'ValueDefinitionTest.cpp')
    literals = re.findall(r'(?:\{|\()"((?:[^"\\\n]|\\.)*)"', text)
    lines = [l for l in literals if ';!' in l or l.startswith('K')]
    continuation = b'  "Auto", "Stopp" \\\r\n  "Ende"\r\n\x1a'
    for i, line in enumerate(sorted(set(lines))):
        write(out, 'def_%02d.txt' % i, c_string(line).decode('utf-8').encode('cp1252', 'replace') + b'\n' + continuation)


def kiv_checked(body):
    total = sum(body)
    h, l = (total >> 8) & 0xFF, total & 0xFF
    h = 255 - h if h & 0x80 else h
    l = 255 - l if l & 0x80 else l
    return body + bytes([h + 32, l + 32])


def script(ops):
    """32 script bytes: the setup byte, then per request op, device, id (LE word), count, value."""
    out = bytearray([ops[0]])
    for op, device, ident, count in ops[1:]:
        out += bytes([op, device]) + struct.pack('<H', ident) + bytes([count])
    return bytes(out).ljust(32, b'\x00')[:32]


def gateway():
    out = reset('gateway')
    read = script([0, (0, 3, 12, 0), (2, 2, 40, 3), (4, 2, 300, 2)])
    lines = [kiv_checked(b'12:+00123;'), b'ERR 2', kiv_checked(b'40:+32770;'), kiv_checked(b'41:+00001;'),
             kiv_checked(b'42:-1;'), kiv_checked(b'0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;'),
             kiv_checked(b'0002:45 09 17 03 0F 0A 1E 2D 01 2C 00 FF;'),
             kiv_checked(b'0002:44 09 17 03 0F 0A 1E 2D 01 2C 00 FF;'), b'end']
    write(out, 'reads.txt', read + b'\r'.join(lines) + b'\r')
    write(out, 'variant.txt', script([4, (1, 1, 501, 0), (3, 2, 10, 6), (6, 2, 4, 8)])
          + b'\r'.join([kiv_checked(b'501:+04660;'), kiv_checked(b'10:+16706;'), kiv_checked(b'11:+17220;'),
                        kiv_checked(b'12:+00000;'), b'OK', b'err 7']) + b'\r')


def frame(command, device, ident, value):
    f = bytearray([command, device]) + struct.pack('>HH', ident & 0xFFFF, value & 0xFFFF)
    f += bytes([f[0] ^ f[2] ^ f[4], f[1] ^ f[3] ^ f[5]])
    return bytes(f)


def direct():
    out = reset('direct')
    def answer(data):
        return bytes([len(data)]) + data
    block = bytearray([0xFF, 3]) + struct.pack('>HH', 40, 3) + struct.pack('>3H', 1, 2, 3)
    check = 0
    for i in range(0, len(block), 2):
        check ^= block[i] | (block[i + 1] << 8)
    block += struct.pack('<H', check)
    event = bytearray([1, 0xF0, ord('A'), 5, 23, 3, 15, 10, 1, 0xF1, 30, 45, 0, 0, 0, 0])
    event += bytes([event[0] ^ event[2] ^ event[4] ^ event[6] ^ event[8] ^ event[10] ^ event[12] ^ event[14],
                    event[1] ^ event[3] ^ event[5] ^ event[7] ^ event[9] ^ event[11] ^ event[13] ^ event[15]])
    end = bytearray([0, 0xF0] + [0] * 14)
    end += bytes([0xF0 ^ 0, 0])
    end = bytearray([0, 0xF0] + [0] * 14 + [0, 0xF0])
    write(out, 'frames.bin', script([0, (0, 3, 12, 0), (1, 3, 501, 0), (2, 3, 40, 3), (4, 3, 300, 1)])
          + answer(frame(0xFF, 3, 12, 123)) + answer(frame(0xEE, 3, 501, 0)) + answer(bytes(block))
          + answer(frame(0xEE, 3, 300, 1)) + answer(bytes(event)) + answer(bytes(end)))


def can():
    out = reset('can')
    mappings = struct.pack('<H', 2) + struct.pack('<HH', 801, 2) + struct.pack('<HH', 829, 5)
    def batch(frames):
        out = bytes([len(frames)])
        for ident, data in frames:
            out += bytes([ident - 800, 8]) + data
        return out
    write(out, 'frames.bin', bytes([len(mappings)]) + mappings
          + script([0, (0, 2, 12, 0), (2, 2, 900, 10), (4, 2, 300, 2), (1, 5, 501, 0)])
          + batch([(801, bytes([0xDD, 0]) + struct.pack('>3H', 1, 2, 3)), (801, frame(0xFF, 2, 12, 77))])
          + batch([(829, bytes([0xDD, 1]) + struct.pack('>3H', 4, 5, 6))])
          + batch([(801, bytes([1, 0xF0, ord('A'), 5, 23, 3, 15, 10])), (801, bytes([1, 0xF1, 30, 45, 0, 0, 0, 0])),
                   (801, bytes([0, 0xF0, 0, 0, 0, 0, 0, 0]))])
          + batch([(829, frame(0xEE, 5, 501, 0)), (830, bytes(4))]))


def alarms():
    out = reset('alarms')
    # The 52-byte header, then one archive stream per record, each with its full class record.
    def header(count):
        h = b'Norvi Error File\x00' + b'Date: 01.12.2026\x00' + bytes(6)
        return h + struct.pack('<iHHI', 1764547200, 0x0100, 0, count)
    def text(t):
        b = t.encode('cp1252')
        return bytes([len(b)]) + b
    def item(gone, gone_time, come_time, number, message, user):
        return struct.pack('<HIIi', gone, gone_time, come_time, number) + text(message) + text(user)
    def new_class(name):
        return struct.pack('<HHH', 0xFFFF, 0, len(name)) + name.encode('ascii')
    plain = new_class('CAlarmItem') + item(1, 1764550000, 1764549000, 7, '\xdcbertemperatur', 'Meier')
    lines = ['Handeintrag', 'zweite Zeile']
    txt = (new_class('CAlarmItemTxt') + item(0, 0, 1764551000, -1, lines[0], 'Schulz')
           + struct.pack('<H', len(lines)) + b''.join(text(l) for l in lines) + struct.pack('<I', len(lines)))
    write(out, 'two.alm', header(2) + plain + txt)
    write(out, 'empty.alm', header(0))


def visual():
    out = reset('visual')
    types = dict(re.findall(r'(VISUAL_\w+) = (\d+)', open(os.path.join(HERE, '..', '..', 'App', 'model', 'visual',
                                                                       'VisualTypes.h')).read()))
    text = test_source('App', 'model', 'visual', 'VisualValueTest.cpp')
    text += test_source('App', 'model', 'visual', 'VisualWindowTest.cpp')
    cases = re.findall(r'(VISUAL_\w+), (\d+), "((?:[^"\\\n]|\\.)*)"', text)
    continuation = b'  "Zwei", "Drei" \\\r\n  "Vier"\r\n'
    words = struct.pack('<8H', 1, 0x8001, 3, 0xFFFF, 5, 6, 0x1234, 8)
    for i, (name, number, rest) in enumerate(cases):
        kind = int(types[name]) - 17
        line = c_string(rest).decode('utf-8').encode('cp1252', 'replace')
        write(out, 'line_%02d.txt' % i, bytes([kind, int(number) % 12]) + words + line + b'\n' + continuation)


def options():
    out = reset('options')
    # Two bytes of device words and a byte that says whether the read ends with OK, then the file.
    text = test_source('App', 'model', 'options', 'OptionSetTest.cpp')
    for i, block in enumerate(re.findall(r'WriteFile\(dir,((?:\s*"(?:[^"\\]|\\.)*")+)\)', text)):
        content = b''.join(c_string(part) for part in re.findall(r'"((?:[^"\\]|\\.)*)"', block))
        write(out, 'file_%02d.opt' % i, b'\xa5\x00\x01' + content)


def devicefile():
    out = reset('devicefile')
    for name in sorted(os.listdir(os.path.join(FIX, 'readers'))):
        if name.endswith('.asm'):
            write(out, name, fixture('readers', name))
    # The demonstration's device files.
    demo = os.path.join(HERE, '..', '..', 'demo')
    for name in sorted(os.listdir(demo)):
        if name.endswith('.asm'):
            with open(os.path.join(demo, name), 'rb') as f:
                write(out, 'demo_' + name, f.read())
    # Text lists with more texts than their masks can count, and a page with its window items.
    write(out, 'texts_beyond_mask.asm', b'%TAB 0,0,0,3;!M10,"Art",H\'0003,5,"A","B","C","D","E"\r\n'
          b'%RC 0,0,0,3;!M11,"Fern",H\'0001,3,"Aus","Ein",\\\r\n"Halb"\r\n'
          b'%TAB 0,0,0,3;!M12,"Leer",H\'0000,2,"A","B"\r\n')
    write(out, 'page_items.asm', b';&VIEW 1\r\n' + b''.join(
        b';@UNSI%d,%d,"W 000",1\r\n' % (i, i % 8) for i in range(1, 9)) + b';&VIEW 2\r\n;&UNSI1,"W 0",1\r\n')


def plantcfg():
    out = reset('plantcfg')
    for name in sorted(os.listdir(os.path.join(FIX, 'readers'))):
        if name.endswith('.cfg') or name.endswith('.ini'):
            write(out, name, fixture('readers', name))
    demo = os.path.join(HERE, '..', '..', 'demo')
    for name in sorted(os.listdir(demo)):
        if name.endswith('.cfg'):
            with open(os.path.join(demo, name), 'rb') as f:
                write(out, 'demo_' + name, f.read())
    write(out, 'one_device.cfg', b'[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n'
          b'###CFG_VERSION2###\r\n[PLANT]\r\nENGINE1=Maschine\r\n[ENGINE1]\r\nTOOL1=Ger\xe4t\r\n'
          b'[ENGINE1TOOL1]\r\nDEVICE_NR=7\r\nCanRead=1\r\nASM-FILE=device.asm\r\n')
    # Device files the readers refuse (no regular file) or read from outside the plant's folder,
    # and a view line cut short at the end of the file.
    head = (b'[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n'
            b'###CFG_VERSION2###\r\n[PLANT]\r\nENGINE1=Maschine\r\n[ENGINE1]\r\nTOOL1=A\r\nTOOL2=B\r\n')
    write(out, 'refused_devices.cfg', head + b'[ENGINE1TOOL1]\r\nASM-FILE=/dev/zero\r\n'
          b'[ENGINE1TOOL2]\r\nASM-FILE=/dev/null\r\n')
    write(out, 'escaping_device.cfg', head + b'[ENGINE1TOOL1]\r\nASM-FILE=../../../../etc/passwd\r\n'
          b'[ENGINE1TOOL2]\r\nASM-FILE=device.asm\r\n')
    write(out, 'refused_devices.ini', b'[PLANT]\r\nENGINE1=Maschine\r\n[ENGINE1]\r\nTOOL1=A\r\nTOOL2=B\r\n'
          b'[ENGINE1TOOL1]\r\nASM-FILE=/dev/zero\r\n[ENGINE1TOOL2]\r\nASM-FILE=device.asm\r\n'
          b'[VIEW1]\r\nITEM1=20')
    write(out, 'cut_view_line.cfg', head + b'[ENGINE1TOOL1]\r\nASM-FILE=device.asm\r\n[VIEW1]\r\nITEM1=5;6\r\nITEM8=20')


def userfile():
    out = reset('userfile')
    for name in sorted(os.listdir(os.path.join(FIX, 'users'))):
        if name.endswith('.dat'):
            write(out, name, fixture('users', name))


def langtexts():
    out = reset('langtexts')
    for name in sorted(os.listdir(os.path.join(FIX, 'langtexts'))):
        write(out, name, fixture('langtexts', name))
    write(out, 'utf8.lng', b"\xef\xbb\xbf0012 'St\xc3\xb6rung'\r\n")
    write(out, 'short.lng', b'0000\r\n12\n\x1a0001 x')
    write(out, 'long.lng', b"0150 '" + b'L' * 300 + b"'\r\n0151 'x'\r\n")


TARGETS = [profile, registry, plant, stdvalues, evmem, recording, dib, formatted, valuedef, gateway, direct, can,
           alarms, visual, options, devicefile, plantcfg, userfile, langtexts]

if __name__ == '__main__':
    for make in TARGETS:
        make()
