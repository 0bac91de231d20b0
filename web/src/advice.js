// The explanations as the page shows them: the message table speaks of the terminal (a
// folder, `ls`, the PROG.DMP left in the folder); in the page there is no folder, so those
// rows get the page's own hint and advice.
const PAGE = {
  execucao: {
    2: { dica: 'O programa tentou abrir um arquivo que não existe na página: aqui só existem o próprio programa e os arquivos que ele mesmo criou nesta execução.',
      acao: 'Crie o arquivo no próprio programa antes de lê-lo, ou rode o programa no algexec instalado, junto dos seus arquivos.' },
    3: { dica: 'Na página só existe a pasta da execução: caminhos com outras pastas não existem.',
      acao: 'Use só o nome do arquivo, sem pastas.' },
    5: { dica: 'Na página, o programa não pode ler uma pasta como arquivo nem escrever sobre um arquivo protegido.',
      acao: 'Confira o nome do arquivo que o programa abre.' },
    100: { dica: 'Depois de um erro de execução o PROG.DMP não é escrito.',
      acao: 'Responda a cada pergunta do LEIA no terminal; Ctrl+D numa linha vazia encerra a entrada.' },
    101: { dica: 'Depois de um erro de execução o PROG.DMP não fica completo.',
      acao: 'O programa escreveu mais do que a memória do navegador comporta: escreva menos, ou rode no algexec instalado.' },
    200: { dica: 'Depois de um erro de execução o PROG.DMP não é escrito.' },
  },
};

export function pageMessages(messages) {
  return messages.map((m) => ({ ...m, ...(PAGE[m.tipo]?.[m.codigo] ?? {}) }));
}
