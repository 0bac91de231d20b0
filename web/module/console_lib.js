// Standard input and output of the programs in the page's worker. The bytes stay code page
// 850: the worker passes them on as they are and the page converts them at its edge.
//
// Writes to descriptors 1 and 2 go to Module.consoleWrite(bytes). A read of descriptor 0
// suspends the program (Asyncify) until Module.consoleRead(callback) hands over the bytes of
// one typed line (its line feed included); an empty answer is the end of input. Every other
// descriptor is a file of the in-memory file system.
mergeInto(LibraryManager.library, {
  fd_write__deps: ['$FS', '$SYSCALLS'],
  fd_write__sig: 'iiiii',
  fd_write: function(fd, iov, iovcnt, pnum) {
    if (fd === 1 || fd === 2) {
      var total = 0;
      for (var i = 0; i < iovcnt; i++) {
        var ptr = HEAP32[(iov + i * 8) >> 2];
        var len = HEAP32[(iov + i * 8 + 4) >> 2];
        if (len > 0) Module['consoleWrite'](HEAPU8.slice(ptr, ptr + len));
        total += len;
      }
      HEAP32[pnum >> 2] = total;
      return 0;
    }
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      HEAP32[pnum >> 2] = SYSCALLS.doWritev(stream, iov, iovcnt);
      return 0;
    } catch (e) {
      if (typeof FS === 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_read__deps: ['$FS', '$SYSCALLS', '$Asyncify'],
  fd_read__sig: 'iiiii',
  fd_read: function(fd, iov, iovcnt, pnum) {
    if (fd !== 0) {
      try {
        var stream = SYSCALLS.getStreamFromFD(fd);
        HEAP32[pnum >> 2] = SYSCALLS.doReadv(stream, iov, iovcnt);
        return 0;
      } catch (e) {
        if (typeof FS === 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
        return e.errno;
      }
    }
    // The programs read into one buffer; what does not fit waits for the next read.
    var ptr = HEAP32[iov >> 2];
    var len = HEAP32[(iov + 4) >> 2];
    function give(bytes) {
      var n = Math.min(len, bytes.length);
      HEAPU8.set(bytes.subarray(0, n), ptr);
      HEAP32[pnum >> 2] = n;
      Module['consoleRest'] = n < bytes.length ? bytes.subarray(n) : null;
    }
    if (Module['consoleRest']) {
      give(Module['consoleRest']);
      return 0;
    }
    return Asyncify.handleSleep(function(wakeUp) {
      Module['consoleRead'](function(bytes) {
        give(bytes);
        wakeUp(0);
      });
    });
  },
});
