// The outcome of a run said plainly, with the explanation of the message table
// (data/mensagens.tsv): what the message means, a hint for the known traps, what to do.
import { lineAt, readEvents } from './events.js';

function details(row, message) {
  const d = [];
  if (message) d.push(['Mensagem', message]);
  if (row) d.push(['Significado', row.significado], ['Dica', row.dica], ['O que fazer', row.acao]);
  return d;
}

export function explain({ status, crash, text, events, omitted = 0, messages }) {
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
  // The phase, the errors and their lines come from the event channel; the screen only gives
  // the text of a report line, at the place the channel names.
  const run = readEvents(events);
  const rowOf = (kind, code) => messages.find((m) => m.tipo === kind && m.codigo === code) || null;
  const err = run.runtimeError;
  if (err && err.numero === status) {
    const row = rowOf('execucao', String(err.numero));
    // The bytes the page left out of a long output all stand before the report.
    const d = details(row, lineAt(text, err.saida - omitted));
    if (err.comando) d.splice(1, 0, ['Comando', err.comando]);
    if (err.variaveis && err.variaveis.length)
      d.splice(2, 0, ['Valores', err.variaveis.map((v) => `${v.nome} = ${v.tipo === 'literal' ? JSON.stringify(v.valor) : v.valor}`).join(', ')]);
    return { kind: 'erro', line: err.linha ?? null, title: `Erro de execução ${err.numero} (código de saída ${status}).`, details: d };
  }
  if (run.limitError && status === 1) {
    const row = rowOf('lexlib', run.limitError.codigo);
    return { kind: 'erro', line: null, title: 'O programa ultrapassou um limite do leitor de texto.',
      details: details(row, run.limitError.mensagem) };
  }
  const first = run.readingErrors[0];
  if (first && first.codigo === 'comentario_nao_terminado') {
    // An unclosed comment is the cause of the syntax error reported after it.
    const row = rowOf('leitura', first.codigo);
    return { kind: 'rejeitado', line: first.linha, unclosedComment: true,
      title: `O arquivo acabou (linha ${first.linha}) dentro de um comentário que não foi fechado.`,
      details: details(row, lineAt(text, first.saida)) };
  }
  if (first && !run.executed) {
    const row = rowOf('sintaxe', first.codigo);
    return { kind: 'rejeitado', line: first.linha, title: `O programa não foi aceito: erro na linha ${first.linha}. Ele não foi executado.`,
      details: details(row, lineAt(text, first.saida)) };
  }
  if (run.internalError || status === 255) {
    const row = run.internalError ? rowOf('interno', run.internalError.codigo) : null;
    return { kind: 'erro', line: null, title: 'Erro interno do interpretador.', details: details(row, run.internalError?.mensagem) };
  }
  if (status === 0 && run.executed) return { kind: 'ok', line: null, title: 'O programa foi executado normalmente.', details: [] };
  if (status === 0) return { kind: 'rejeitado', line: null, title: 'O programa não foi executado.', details: [] };
  return { kind: 'erro', line: null, title: `A execução terminou com o código ${status}.`, details: [] };
}
