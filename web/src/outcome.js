// The outcome of a run said plainly, with the explanation of the message table
// (data/mensagens.tsv): what the message means, a hint for the known traps, what to do.

function details(row, message) {
  const d = [];
  if (message) d.push(['Mensagem', message]);
  if (row) d.push(['Significado', row.significado], ['Dica', row.dica], ['O que fazer', row.acao]);
  return d;
}

// The row of `kind` whose text begins `message` the longest way.
function rowFor(messages, kind, message) {
  let best = null;
  for (const m of messages) {
    if (m.tipo !== kind || !m.texto || !message.startsWith(m.texto)) continue;
    if (!best || m.texto.length > best.texto.length) best = m;
  }
  return best;
}

export function explain({ status, crash, text, messages }) {
  if (crash && /call stack/i.test(crash)) {
    return {
      kind: 'erro', line: null,
      title: 'O programa é profundo demais para o navegador: a pilha do navegador acabou.',
      details: [['Mensagem', crash], ['Significado',
        'Uma expressão com milhares de operações encadeadas (ou blocos aninhados fundo demais) precisa de mais pilha do que o navegador dá a uma página. O PROG.DMP não pôde ser escrito.'],
      ['O que fazer', 'Divida a expressão em partes menores guardadas em variáveis auxiliares, ou rode o programa no algexec instalado, que não tem esse limite.']],
    };
  }
  if (crash) {
    return {
      kind: 'erro', line: null,
      title: 'O interpretador parou de forma inesperada dentro do navegador.',
      details: [['Mensagem', crash], ['O que fazer',
        'Provavelmente o programa precisou de mais memória ou pilha do que o navegador dá. Simplifique as expressões muito longas ou rode o programa no algexec instalado.']],
    };
  }
  const lines = text.split('\n').map((l) => l.replace(/\r$/, ''));
  // A program may write any of these texts itself: the exit status and the place decide.
  const runtime = lines.map((l) => /Runtime error (\d+) at 0x[0-9A-Fa-f]{8}/.exec(l)).filter(Boolean).pop();
  if (runtime && Number(runtime[1]) === status) {
    const row = messages.find((m) => m.tipo === 'execucao' && m.codigo === runtime[1]);
    return { kind: 'erro', line: null, title: `Erro de execução ${runtime[1]} (código de saída ${status}).`,
      details: details(row, runtime[0]) };
  }
  const lex = lines.find((l) => l.startsWith('LexLib: '));
  if (lex && status === 1) {
    const row = rowFor(messages, 'lexlib', lex.slice(8));
    return { kind: 'erro', line: null, title: 'O programa ultrapassou um limite do leitor de texto.', details: details(row, lex) };
  }
  const ran = lines.indexOf('Executando...');
  const reading = ran < 0 ? lines : lines.slice(0, ran);
  // An unclosed comment is the cause of the syntax error reported after it.
  const comment = reading.map((l) => /^(fim-de-arquivo inesperado dentro de um comentário na linha )(\d+)/.exec(l)).find(Boolean);
  if (comment) {
    const row = rowFor(messages, 'leitura', comment[1]);
    return { kind: 'rejeitado', line: Number(comment[2]), unclosedComment: true,
      title: `O arquivo acabou (linha ${comment[2]}) dentro de um comentário que não foi fechado.`,
      details: details(row, comment[0]) };
  }
  for (const l of reading) {
    const m = /^Erro na linha (\d+): (.*)$/.exec(l);
    if (m) {
      const row = rowFor(messages, 'sintaxe', m[2]);
      return { kind: 'rejeitado', line: Number(m[1]), title: `O programa não foi aceito: erro na linha ${m[1]}. Ele não foi executado.`,
        details: details(row, l) };
    }
  }
  const internal = lines.find((l) => l.startsWith('Erro interno no procedimento'));
  if (internal || status === 255) {
    const row = internal ? rowFor(messages, 'interno', internal) : null;
    return { kind: 'erro', line: null, title: 'Erro interno do interpretador.', details: details(row, internal) };
  }
  if (status === 0) return { kind: 'ok', line: null, title: 'O programa foi executado normalmente.', details: [] };
  return { kind: 'erro', line: null, title: `A execução terminou com o código ${status}.`, details: [] };
}
