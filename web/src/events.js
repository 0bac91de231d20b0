// The reader of the interpreter's event channel (docs/eventos.md): one JSON object per line,
// summed up in what the page asks of a run. The page takes a run's phase, its errors and
// their lines from here, never from the screen.

export function readEvents(text) {
  const run = {
    any: false, reading: false, executed: false, dumped: false, finished: false, status: null,
    output: { reading: -1, running: -1, dump: -1, end: -1 },
    readingErrors: [], runtimeError: null, limitError: null, internalError: null,
  };
  for (const line of (text || '').split('\n')) {
    if (!line) continue;
    let e;
    try {
      e = JSON.parse(line);
    } catch {
      continue;  // a line cut by the end of the run
    }
    if (!e || typeof e !== 'object') continue;
    run.any = true;
    switch (e.evento) {
      case 'fase':
        if (e.fase === 'leitura') { run.reading = true; run.output.reading = e.saida ?? -1; }
        if (e.fase === 'execucao') { run.executed = true; run.output.running = e.saida ?? -1; }
        if (e.fase === 'dump') { run.dumped = true; run.output.dump = e.saida ?? -1; }
        break;
      case 'erro_leitura': run.readingErrors.push(e); break;
      case 'erro_execucao': run.runtimeError = e; break;
      case 'erro_limite': run.limitError = e; break;
      case 'erro_interno': run.internalError = e; break;
      case 'fim': run.finished = true; run.status = e.status; run.output.end = e.saida ?? -1; break;
      default: break;
    }
  }
  return run;
}

// The screen line that begins at byte `at` of the output (code page 850: one character a byte).
export function lineAt(text, at) {
  if (typeof at !== 'number' || at < 0 || at >= text.length) return '';
  const nl = text.indexOf('\n', at);
  return text.slice(at, nl < 0 ? undefined : nl).replace(/\r$/, '');
}
