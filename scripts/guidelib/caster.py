"""A small NTRIP caster on a loopback port the kernel picks: a source table of
two mount points, and on the right user and password a stream of RTCM 2
messages (the reference station's position, type 3, and corrections, type 9)
once a second, as a caster relays its base."""
import base64
import socket
import threading

from .rtcm2 import Rtcm2

MOUNT_POINTS = ('RTCM2_BJ', 'VRS_BJ')
USER, PASSWORD = 'surveyor', 'secret'


def one_second_of_corrections(stream, z_count):
    """The next second's messages of a stream (each word's parity runs on from the one before)."""
    stream.bytes.clear()
    # A base about 2 km from the simulator's place by Beijing: 39.92 N, 116.41 E, 60 m (earth-centred, centimetres).
    stream.station(-217879275, 438722673, 407121554)
    stream.message(9, 42, z_count % 6000, [0x123456, 0x234567, 0x345678, 0x456789, 0x56789A])
    return bytes(stream.bytes)


class Caster:
    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.stopped = threading.Event()
        self.served = []  # what each client asked for
        threading.Thread(target=self.accept, daemon=True).start()

    def stop(self):
        self.stopped.set()
        self.listener.close()

    def accept(self):
        while not self.stopped.is_set():
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(client,), daemon=True).start()

    def serve(self, client):
        with client:
            request = b''
            client.settimeout(30)
            try:
                while b'\r\n\r\n' not in request and len(request) < 8192:
                    chunk = client.recv(1024)
                    if not chunk:
                        return
                    request += chunk
            except OSError:
                return
            lines = request.decode('latin-1').split('\r\n')
            parts = lines[0].split()
            path = parts[1] if len(parts) > 1 else ''
            self.served.append(path)
            if path == '/':
                table = ''.join('STR;%s;Beijing;RTCM 2.3;1(1),3(10),9(1);0;GPS;Guide;CHN;39.90;116.40;1;0;Guide;none;B;N;2400;\r\n'
                                % name for name in MOUNT_POINTS)
                client.sendall(('SOURCETABLE 200 OK\r\nServer: guide caster\r\nContent-Type: text/plain\r\n'
                                'Content-Length: %d\r\n\r\n%sENDSOURCETABLE\r\n' % (len(table), table)).encode())
                return
            expected = 'Basic ' + base64.b64encode(('%s:%s' % (USER, PASSWORD)).encode()).decode()
            authorised = any(l.lower().startswith('authorization:') and l.split(':', 1)[1].strip() == expected
                             for l in lines)
            if path.lstrip('/') not in MOUNT_POINTS or not authorised:
                client.sendall(b'HTTP/1.1 401 Unauthorized\r\n\r\n')
                return
            client.sendall(b'ICY 200 OK\r\n\r\n')
            z_count, stream = 0, Rtcm2()
            while not self.stopped.is_set():
                try:
                    client.sendall(one_second_of_corrections(stream, z_count))
                except OSError:
                    return
                z_count += 1
                self.stopped.wait(1.0)
