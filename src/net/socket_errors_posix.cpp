#include <netdb.h>

#include <cerrno>

#include "net/socket_errors.h"

namespace {

struct ErrnoCode {
  int err;
  int code;
};

// Berkeley error -> Windows Sockets code. EAGAIN and EWOULDBLOCK (and ENOTSUP and
// EOPNOTSUPP) are one value on Linux; listing both is harmless.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},         {EBADF, 10009},           {EACCES, 10013},          {EPERM, 10013},
    {EFAULT, 10014},        {EINVAL, 10022},          {EMFILE, 10024},          {ENFILE, 10024},
    {EWOULDBLOCK, 10035},   {EAGAIN, 10035},          {EINPROGRESS, 10036},     {EALREADY, 10037},
    {ENOTSOCK, 10038},      {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},   {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},
    {ENOTSUP, 10045},       {EPFNOSUPPORT, 10046},    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},        {ENETUNREACH, 10051},     {ENETRESET, 10052},
    {ECONNABORTED, 10053},  {ECONNRESET, 10054},      {ENOBUFS, 10055},         {ENOMEM, 10055},
    {EISCONN, 10056},       {ENOTCONN, 10057},        {ESHUTDOWN, 10058},       {EPIPE, 10058},
    {ETOOMANYREFS, 10059},  {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},  {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},
    {EUSERS, 10068},        {EDQUOT, 10069},          {ESTALE, 10070},          {EREMOTE, 10071},
};

}  // namespace

int SocketErrorFromErrno(int err) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.err == err) return entry.code;
  }
  return err;
}

int SocketErrorFromGai(int gaiResult, int sysErrno) {
  switch (gaiResult) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return kWsaHostNotFound;
    case EAI_AGAIN:
      return kWsaTryAgain;
    case EAI_FAIL:
      return kWsaNoRecovery;
    case EAI_MEMORY:
      return kWsaEnobufs;
    case EAI_SYSTEM:
      return sysErrno != 0 ? SocketErrorFromErrno(sysErrno) : kWsaNoRecovery;
    case EAI_FAMILY:
      return kWsaEafnosupport;
    case EAI_SOCKTYPE:
      return kWsaEsocktnosupport;
    case EAI_BADFLAGS:
      return kWsaEinval;
    case EAI_SERVICE:
      return kWsaTypeNotFound;
#ifdef EAI_INTR
    case EAI_INTR:
      return kWsaEintr;
#endif
    default:
      return kWsaNoRecovery;
  }
}
