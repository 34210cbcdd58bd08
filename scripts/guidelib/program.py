"""Pelagor started with --drive on a device root: one command a line in, one
answer a line out (shell/app/DriveCommand.h lists the commands)."""
import os
import select
import shutil
import socket
import subprocess


class StepFailed(Exception):
    pass


def free_port():
    """A loopback port nobody holds now (the kernel's pick)."""
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def english_device(root, english_library):
    """A fresh device root with the English library installed beside the program,
    as an installation on the handheld puts it, and the platform's language set."""
    os.makedirs(os.path.join(root, 'Program Files', 'Pelagor'), exist_ok=True)
    os.makedirs(os.path.join(root, 'Windows'), exist_ok=True)
    shutil.copyfile(english_library, os.path.join(root, 'Program Files', 'Pelagor', 'Pelagor.exe.0409.mui'))
    with open(os.path.join(root, 'Windows', 'Locale.dat'), 'w', newline='') as f:
        f.write('UserLCID=1033\r\nSystemLCID=1033\r\nUILanguage=1033\r\n')


class Program:
    # Longer than any wait the commands ask the program for.
    ANSWER_BOUND = 300

    def __init__(self, exe, root, errors, args=()):
        self.errors = errors
        command = [exe, '--root', root, '--headless', '--drive', '--position-port', str(free_port())] + list(args)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=open(errors, 'wb'), bufsize=0)
        self.buffer = b''

    def ask(self, command, seconds=ANSWER_BOUND):
        """The program's answer line to `command`."""
        try:
            self.process.stdin.write(command.encode('utf-8') + b'\n')
        except BrokenPipeError:
            raise StepFailed('%s: the program has ended%s' % (command, self.stderr_tail()))
        while b'\n' not in self.buffer:
            ready, _, _ = select.select([self.process.stdout], [], [], seconds)
            if not ready:
                raise StepFailed('%s: no answer within %d s%s' % (command, seconds, self.stderr_tail()))
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise StepFailed('%s: the program ended without an answer%s' % (command, self.stderr_tail()))
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b'\n', 1)
        return line.decode('utf-8')

    def ok(self, command):
        """The payload of an "ok" answer; anything else fails the step."""
        answer = self.ask(command)
        if answer == 'ok':
            return ''
        if answer.startswith('ok '):
            return unescape(answer[3:])
        raise StepFailed('%s -> %s%s' % (command, answer, self.stderr_tail()))

    def last_look(self, path):
        """What is in front and a screenshot of it, when the program still answers."""
        try:
            return '%s, %s' % (self.ask('top', 10), path if self.ask('screenshot ' + path, 10) == 'ok' else 'no picture')
        except StepFailed as failure:
            return str(failure)

    def wait_exit(self, seconds):
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise StepFailed('the program did not end within %d s' % seconds)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stderr_tail(self):
        try:
            with open(self.errors, encoding='utf-8', errors='replace') as f:
                text = f.read()[-2000:]
        except OSError:
            return ''
        return '\nthe program\'s standard error:\n' + text if text.strip() else ''


def escape(text):
    return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == '\\' and i + 1 < len(text):
            out.append({'n': '\n', 'r': '\r', 't': '\t'}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)
