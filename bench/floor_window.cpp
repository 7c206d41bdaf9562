// The floor that the program's window is measured against (bench/window.sh): the
// least a Qt 6 program of the same shape does. One window of 312 x 215 with one
// button where the program's button for the same test sits; its click does, blocking, what the test
// does at the least, and shows the answer with QMessageBox::information:
//   floor_window get URL          a GET over a plain blocking socket (the host
//                                 resolved, the reply received 64 KiB at a time to
//                                 the close), the body's first 14 bytes
//   floor_window file URL FILE    the URL fetched with libcurl into FILE, fsync, "ok"
//   floor_window                  the window alone (start-up)
//   floor_window buttons          the window with two captioned buttons (start-up)
// It links the libraries the program does (Qt 6 Widgets, libcurl).
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "floor_url.h"

namespace {

std::string PlainGet(const std::string& url) {
  const FloorUrl parts = SplitFloorUrl(url);
  const std::string& host = parts.host;
  const std::string& port = parts.port;
  const std::string& path = parts.path;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return "no host";
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int connected = connect(fd, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);
  if (connected != 0) {
    close(fd);
    return "no connection";
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // Like the bare reader of bench/run.sh: 64 KiB receives into one buffer until the
  // close, keeping only the head and the body's first bytes.
  std::string kept;
  static char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    if (kept.size() < 4096) kept.append(buffer, std::min<std::size_t>(n, 4096));
  }
  close(fd);
  const std::size_t body = kept.find("\r\n\r\n");
  return body == std::string::npos ? kept.substr(0, 14) : kept.substr(body + 4, 14);
}

std::size_t ToFile(char* data, std::size_t size, std::size_t count, void* file) {
  return fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

std::string CurlToFile(const std::string& url, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return "no file";
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  std::fflush(file);
  fsync(fileno(file));
  std::fclose(file);
  return result == CURLE_OK ? "ok" : "failed";
}

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string url = argc > 2 ? argv[2] : "";
  const std::string file = argc > 3 ? argv[3] : "";
  QWidget window;
  window.setWindowTitle("Floor");
  window.setFixedSize(312, 215);
  if (mode == "buttons") {
    // The program's shape without its work: two buttons where the program has them.
    (new QPushButton("Metoda 1", &window))->setGeometry(16, 8, 75, 25);
    (new QPushButton("Metoda 2", &window))->setGeometry(104, 8, 75, 25);
  } else if (!mode.empty()) {
    auto* button = new QPushButton(mode == "file" ? "Metoda 1" : "Metoda 2", &window);
    button->setGeometry(mode == "file" ? 16 : 104, 8, 75, 25);
    QObject::connect(button, &QPushButton::clicked, [&] {
      const std::string text = mode == "file" ? CurlToFile(url, file) : PlainGet(url);
      QMessageBox::information(&window, "Floor", QString::fromLatin1(text.data(), text.size()));
    });
  }
  window.show();
  const int result = app.exec();
  curl_global_cleanup();
  return result;
}
