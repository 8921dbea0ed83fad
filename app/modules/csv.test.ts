import { beforeEach, describe, expect, it } from 'vitest';
import { IDBObjectStore } from 'fake-indexeddb';
import { moduleParId } from '../donnees/catalogue';
import { enregistrerFiche, enregistrerFiches, lireTable } from '../donnees/fiches';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche, Valeurs } from '../donnees/types';
import {
  BOM,
  MSG_AUCUNE_DONNEE,
  MSG_ILLISIBLE,
  MSG_IMPORT_ANNULE,
  MSG_WINDOWS_1252,
  colonnesImport,
  decoderCsv,
  decoderCsvAvecEncodage,
  enregistrementsCsv,
  decouperEnregistrementsCsv,
  executerImportCsv,
  ficheDepuisCellules,
  guillemetsCsv,
  lireLigneCsv,
  lireNombreCsv,
  messageFinImport,
  nomFichierCsv,
  separateurCsv,
  texteExportCsv,
} from './csv';

const ventes = moduleParId('module1');
const clients = moduleParId('module2');
const MIDI = new Date(2026, 10, 20, 12, 0, 0);

describe('guillemetsCsv', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    ['', ''],
    ['Awa Diop', 'Awa Diop'],
    [225000, '225000'],
    [12.5, '12.5'],
    ['a;b', '"a;b"'],
    ['dit "oui"', '"dit ""oui"""'],
    ['ligne 1\nligne 2', '"ligne 1\nligne 2"'],
    ['retour\r', '"retour\r"'],
    ['virgule, seule', 'virgule, seule'],
    // A text a spreadsheet would run as a formula gets an apostrophe; numbers stay numbers.
    ['=HYPERLINK("http://x";"y")', '"\'=HYPERLINK(""http://x"";""y"")"'],
    ['@SUM(A1:A2)', "'@SUM(A1:A2)"],
    ['-2+3', "'-2+3"],
    ['+242 06 123 45 67', "'+242 06 123 45 67"],
    ['\tcaché', "'\tcaché"],
    ['\rcaché', '"\'\rcaché"'],
    ["'=déjà", "''=déjà"],
    ["l'=ok", "l'=ok"],
    [-2, '-2'],
    [-12.5, '-12.5'],
    [{ toString: 1 }, '"{""toString"":1}"'],
  ])('%j → %j', (valeur, attendu) => {
    expect(guillemetsCsv(valeur)).toBe(attendu);
  });
});

describe('formula-like texts make a round trip', () => {
  it.each([
    '=HYPERLINK("http://exemple.test";"cliquez")',
    '@SUM(A1:A9)',
    '-2+3',
    '+242 06 123 45 67',
    "'=déjà une apostrophe",
    "''@deux",
    '\tcommence par une tabulation',
    '\rcommence par un retour',
    'ordinaire',
  ])('%j', (texte) => {
    const export_ = texteExportCsv(clients, [{ nom_complet: texte }]).slice(1);
    const [entete, ...lignes] = decouperEnregistrementsCsv(export_);
    const cellules = lireLigneCsv(lignes[0], ';');
    const colonnes = colonnesImport(clients, lireLigneCsv(entete, ';'));
    const lue = ficheDepuisCellules(clients, colonnes, cellules, MIDI);
    expect(lue.ok && lue.fiche.nom_complet).toBe(texte);
  });
});

describe('lireLigneCsv', () => {
  it.each([
    ['a;b;c', ';', ['a', 'b', 'c']],
    ['  a ; b  ;', ';', ['a', 'b', '']],
    ['', ';', ['']],
    ['"a;b";c', ';', ['a;b', 'c']],
    ['"dit ""oui""";x', ';', ['dit "oui"', 'x']],
    // A quote opens a quoted cell only at the start of a cell.
    ['ab"c;d"e;f', ';', ['ab"c', 'd"e', 'f']],
    ['12" écran;Samsung', ';', ['12" écran', 'Samsung']],
    ['  "a;b"  ;c', ';', ['a;b', 'c']],
    ['"a"b;c', ';', ['ab', 'c']],
    ['"l1\nl2";z', ';', ['l1\nl2', 'z']],
    ['a,b;c', ',', ['a', 'b;c']],
    ['"1,5",2', ',', ['1,5', '2']],
    ['"non fermé;x', ';', ['non fermé;x']],
  ])('%j (%s)', (ligne, sep, attendu) => {
    expect(lireLigneCsv(ligne, sep)).toEqual(attendu);
  });
});

describe('decouperEnregistrementsCsv', () => {
  it.each([
    ['a;b\r\nc;d', ['a;b', 'c;d']],
    ['a;b\nc;d\n', ['a;b', 'c;d']],
    ['a\n\n   \n\t\r\nb', ['a', 'b']],
    ['h\n"note\nsur deux lignes";x\ny', ['h', '"note\nsur deux lignes";x', 'y']],
    ['h;x\r\n"a\r\nb";"c ""\n"" d"\r\nfin', ['h;x', '"a\r\nb";"c ""\n"" d"', 'fin']],
    ['h\n"   "\nz', ['h', '"   "', 'z']],
    ['seul\r', ['seul']],
    ['', []],
    // A stray quote inside an unquoted cell never joins the following lines.
    ['h;x\nÉcran 12" plat;1\nb;2\nc;3', ['h;x', 'Écran 12" plat;1', 'b;2', 'c;3']],
    ['h,x\n"a,b",1\n"c;"d,2', ['h,x', '"a,b",1', '"c;"d,2']],
  ])('%j', (texte, attendu) => {
    expect(decouperEnregistrementsCsv(texte)).toEqual(attendu);
  });

  it('tells the line each record starts on, line breaks inside quotes counted', () => {
    expect(enregistrementsCsv('h;n\n\na;"x\ny"\nb;z').map((e) => [e.ligne, e.texte])).toEqual([
      [1, 'h;n'],
      [3, 'a;"x\ny"'],
      [5, 'b;z'],
    ]);
  });
});

describe('separateurCsv', () => {
  it.each([
    ['Client;Quantité', ';'],
    ['Client,Quantité', ','],
    ['"Client, nom",Note;x', ';'],
    ['Client', ','],
  ])('%j → %s', (entete, attendu) => {
    expect(separateurCsv(entete)).toBe(attendu);
  });
});

describe('lireNombreCsv', () => {
  it.each([
    ['12 500', 12500],
    ['12\u202f500', 12500],
    ['12\u00a0500,75', 12500.75],
    ['12,5', 12.5],
    ['12.5', 12.5],
    ['-3', -3],
    ['abc', null],
    ['', null],
    ['12abc', null],
    ['1,2,3', null],
    ['0x10', null],
    ['Infinity', null],
    ['1e3', 1000],
    ['12 500 FCFA', 12500],
    ['12\u202f500\u00a0F CFA', 12500],
    ['12500F', 12500],
    ['3 000 XAF', 3000],
    ['$12.50', 12.5],
    ['1.234,50', 1234.5],
    ['1,234.50', 1234.5],
    ['-1 500 FCFA', -1500],
    ['FCFA', null],
  ])('%j → %s', (cellule, attendu) => {
    expect(lireNombreCsv(cellule)).toBe(attendu);
  });
});

describe('colonnesImport', () => {
  it.each([
    ['quantite', 'quantite'],
    ['Quantité', 'quantite'],
    ['QUANTITÉ', 'quantite'],
    // Decomposed accents, as some systems write them.
    ['Quantite\u0301', 'quantite'],
    ['numero', 'numero'],
    ['Numéro de vente', 'numero'],
    ['MONTANT TOTAL', 'montant_total'],
    ['id', null],
    ['Quantite ', null],
    ['inconnue', null],
  ])('%j → %s', (entete, cle) => {
    expect(colonnesImport(ventes, [entete])[0]?.cle ?? null).toBe(cle);
  });
});

describe('texteExportCsv and nomFichierCsv', () => {
  it('writes BOM, labels, stored values, CR LF between lines and nothing after the last', () => {
    const fiches: Valeurs[] = [
      {
        id: 'x',
        op_uuid: 'op',
        version_enregistrement: 3,
        est_formation: false,
        code_client: 'CLI-1',
        nom_complet: 'Awa',
        notes_client: 'a;b',
      },
      { code_client: 'CLI-2', nom_complet: 'Ben "le grand"', telephone: 22501020304 },
    ];
    expect(texteExportCsv(clients, fiches)).toBe(
      BOM +
        'Code client;Nom ou raison sociale;Téléphone WhatsApp;Ville / Quartier;Catégorie client;Statut;Notes de suivi\r\n' +
        'CLI-1;Awa;;;;;"a;b"\r\n' +
        'CLI-2;"Ben ""le grand""";22501020304;;;;',
    );
  });

  it('writes numbers in plain notation and every field, computed ones included', () => {
    const texte = texteExportCsv(ventes, [{ numero: 'V', quantite: 18, prix_unitaire: 12.5, montant_total: 225 }]);
    const [entete, ligne] = texte.slice(1).split('\r\n');
    expect(entete.split(';')).toEqual(ventes.champs.map((c) => c.libelle));
    expect(ligne).toBe('V;;;;18;12.5;225;;;;;');
  });

  it.each([
    [new Date(2026, 10, 20), 'module1', 'module1-20-11-2026.csv'],
    [new Date(2027, 0, 3, 23, 59), 'module4', 'module4-03-01-2027.csv'],
  ])('%s %s → %s', (date, id, attendu) => {
    expect(nomFichierCsv(id, date)).toBe(attendu);
  });
});

describe('decoderCsv', () => {
  it('drops a leading BOM', () => {
    expect(decoderCsv(new TextEncoder().encode(BOM + 'Quantité'))).toBe('Quantité');
  });
  it('reads bytes that are not UTF-8 as Windows-1252 (a French spreadsheet export) and says so', () => {
    // "Quantité;Prix €" in Windows-1252.
    const octets = new Uint8Array([
      0x51, 0x75, 0x61, 0x6e, 0x74, 0x69, 0x74, 0xe9, 0x3b, 0x50, 0x72, 0x69, 0x78, 0x20, 0x80,
    ]);
    expect(decoderCsvAvecEncodage(octets)).toEqual({ texte: 'Quantité;Prix €', encodage: 'windows-1252' });
    expect(decoderCsvAvecEncodage(new TextEncoder().encode('Quantité'))).toEqual({
      texte: 'Quantité',
      encodage: 'utf-8',
    });
    expect(messageFinImport({ etat: 'fini', importees: 2, total: 2 }, 'windows-1252')).toBe(
      `2 ligne(s) importée(s) depuis le fichier CSV. ${MSG_WINDOWS_1252}`,
    );
  });
});

describe('ficheDepuisCellules', () => {
  const colonnes = colonnesImport(ventes, ['Quantité', 'prix_unitaire', 'Montant total', 'numero', 'date_vente']);
  const fiche = (cellules: string[]) => {
    const l = ficheDepuisCellules(ventes, colonnes, cellules, MIDI);
    if (!l.ok) throw new Error(l.raison);
    return l.fiche;
  };

  it('reads numbers, computes computed fields over the file and fills empty automatic fields', () => {
    const f = fiche(['3', '12 500 FCFA', '999', '', '']);
    expect(f).toMatchObject({ est_exemple: false, quantite: 3, prix_unitaire: 12500, montant_total: 37500 });
    expect(f.numero).toMatch(/^VTE-2026-\d{4}$/);
    expect(f.date_vente).toBe('20/11/2026');
    expect(f).not.toHaveProperty('id');
  });

  it('keeps given references, reads dates in the usual forms, and ignores cells beyond the headings', () => {
    expect(fiche(['1', '', '', 'VTE-9', '3/2/2026', 'de trop'])).toMatchObject({
      quantite: 1,
      numero: 'VTE-9',
      date_vente: '03/02/2026',
    });
    expect(fiche(['1', '', '', 'VTE-9', '2026-02-03']).date_vente).toBe('03/02/2026');
  });

  it.each([
    ['an unreadable number', ['1', 'abc', '', 'V', ''], "« abc » n'est pas un nombre (Prix unitaire)"],
    ['an unreadable date', ['1', '2', '', 'V', 'abc'], 'date « abc » illisible (Date), JJ/MM/AAAA attendu'],
    [
      'a date that does not exist',
      ['1', '2', '', 'V', '31/02/2026'],
      'date « 31/02/2026 » illisible (Date), JJ/MM/AAAA attendu',
    ],
    ['a truncated line', ['2'], 'ligne incomplète (1 cellule(s) sur 5)'],
    [
      'a text past its limit',
      ['1', '2', '', 'x'.repeat(10001), ''],
      'Texte trop long pour le champ « numero » (10001 caractères, 10000 au plus).',
    ],
  ])('refuses %s, saying why', (_n, cellules, raison) => {
    expect(ficheDepuisCellules(ventes, colonnes, cellules, MIDI)).toEqual({ ok: false, raison });
  });
});

describe('executerImportCsv with a saving double', () => {
  const lire = async (texte: string, taille = 2, refuser: (f: Valeurs) => boolean = () => false) => {
    const lots: Valeurs[][] = [];
    const progression: string[] = [];
    const r = await executerImportCsv(texte, {
      module: ventes,
      taille,
      horloge: () => MIDI.getTime(),
      enregistrerLot: async (lot) => {
        lots.push(lot);
        return lot.filter((f) => !refuser(f)).length;
      },
      progression: (n, total) => progression.push(`${n}/${total}`),
    });
    return { r, lots, fiches: lots.flat(), progression };
  };

  it.each([
    ['', 'vide'],
    [BOM, 'vide'],
    ['Quantité;Client\r\n', 'vide'],
    ['Quantité;Client\n  \n\t\n', 'vide'],
  ])('%j: no data line', async (texte, etat) => {
    const { r, lots } = await lire(texte);
    expect(r.etat).toBe(etat);
    expect(messageFinImport(r)).toBe(MSG_AUCUNE_DONNEE);
    expect(lots).toEqual([]);
  });

  it('reads a comma file from a spreadsheet, in slices, reporting progress and refused lines', async () => {
    const { r, lots, fiches, progression } = await lire(
      'Client,QUANTITE,Prix unitaire\n"Awa, Diop",2,"1 000,5"\nBen,1,3 FCFA\n\nCé,4,x\nDo,1,2\n',
    );
    expect(r).toEqual({
      etat: 'fini',
      importees: 3,
      total: 4,
      refusees: [{ ligne: 5, raison: "« x » n'est pas un nombre (Prix unitaire)" }],
      ignorees: [],
    });
    expect(lots.map((l) => l.length)).toEqual([2, 1]);
    expect(fiches.map((f) => [f.client_nom, f.quantite, f.prix_unitaire])).toEqual([
      ['Awa, Diop', 2, 1000.5],
      ['Ben', 1, 3],
      ['Do', 1, 2],
    ]);
    expect(progression).toEqual(['0/4', '2/4', '4/4']);
    expect(messageFinImport(r)).toBe(
      "3 ligne(s) importée(s) depuis le fichier CSV. 1 ligne(s) refusée(s) — ligne 5 : « x » n'est pas un nombre (Prix unitaire).",
    );
  });

  it('refuses a file whose headings match no field, naming the expected headings', async () => {
    const { r, lots } = await lire('Date opération;Libellé;Débit;Crédit\n01/02/2026;Virement;;12 000\n');
    expect(r.etat).toBe('refuse');
    expect(lots).toEqual([]);
    const message = messageFinImport(r);
    expect(message).toContain('Aucune colonne de ce fichier ne correspond au module « Ventes et facturation »');
    expect(message).toContain('Colonnes attendues : Numéro de vente, Date, Client, Article ou prestation, Quantité');
    expect(message).toContain('Colonnes ignorées : Date opération, Libellé, Débit, Crédit.');
  });

  it('names the headings that match nothing', async () => {
    const { r } = await lire('Client;Remarque;Quantité;Banque\nAwa;x;2;y');
    expect(r.ignorees).toEqual(['Remarque', 'Banque']);
    expect(messageFinImport(r)).toBe(
      '1 ligne(s) importée(s) depuis le fichier CSV. Colonnes ignorées : Remarque, Banque.',
    );
  });

  it('cites the first refused lines and counts the others', async () => {
    const lignes = Array.from({ length: 8 }, (_, i) => `C${i};x${i}`);
    const { r } = await lire(['Client;Quantité', ...lignes, 'Bon;3'].join('\n'), 50);
    expect(r.importees).toBe(1);
    expect(messageFinImport(r)).toBe(
      '1 ligne(s) importée(s) depuis le fichier CSV. 8 ligne(s) refusée(s) — ' +
        "ligne 2 : « x0 » n'est pas un nombre (Quantité) ; ligne 3 : « x1 » n'est pas un nombre (Quantité) ; " +
        "ligne 4 : « x2 » n'est pas un nombre (Quantité) ; ligne 5 : « x3 » n'est pas un nombre (Quantité) ; " +
        "ligne 6 : « x4 » n'est pas un nombre (Quantité) ; et 3 autre(s).",
    );
  });

  it('asks before importing a file whose lines mostly equal existing records, and stops when told', async () => {
    const existantes: Valeurs[] = [
      { numero: 'VTE-1', client_nom: 'Awa', quantite: 2, prix_unitaire: 12500, montant_total: 25000 },
      { numero: 'VTE-2', client_nom: 'Ben', quantite: 1, prix_unitaire: 3000, montant_total: 3000 },
    ];
    const texte = texteExportCsv(ventes, [...existantes, { numero: 'VTE-3', client_nom: 'Cé', quantite: 1 }]);
    const questions: [number, number][] = [];
    const run = (reponse: boolean) =>
      executerImportCsv(texte, {
        module: ventes,
        existantes,
        enregistrerLot: async (lot) => lot.length,
        confirmerDoublons: async (n, total) => {
          questions.push([n, total]);
          return reponse;
        },
      });
    expect(await run(false)).toMatchObject({ etat: 'annule', importees: 0, total: 3 });
    expect(messageFinImport(await run(false))).toBe(MSG_IMPORT_ANNULE);
    expect(await run(true)).toMatchObject({ etat: 'fini', importees: 3 });
    expect(questions).toEqual([
      [2, 3],
      [2, 3],
      [2, 3],
    ]);
    // A file that mostly holds new lines is imported without a question.
    questions.length = 0;
    const nouveau = texteExportCsv(ventes, [existantes[0], { numero: 'N1' }, { numero: 'N2' }]);
    const r = await executerImportCsv(nouveau, {
      module: ventes,
      existantes,
      enregistrerLot: async (lot) => lot.length,
      confirmerDoublons: async () => {
        questions.push([0, 0]);
        return false;
      },
    });
    expect([r.etat, r.importees, questions.length]).toEqual(['fini', 3, 0]);
  });

  it('gives every empty reference its own automatic number, even within one millisecond', async () => {
    const { fiches } = await lire('Client;numero\nA;\nB;\nC;VTE-1\nD;', 10);
    const numeros = fiches.map((f) => f.numero);
    expect(numeros[2]).toBe('VTE-1');
    expect(new Set(numeros).size).toBe(4);
  });

  it('counts only the lines saved, not the refused ones', async () => {
    const { r } = await lire('Client\nA\nrefus\nB\nrefus', 3, (f) => f.client_nom === 'refus');
    expect(r).toMatchObject({ etat: 'fini', importees: 2, total: 4 });
  });

  it('stops at the first failing slice and keeps the count of the slices before it', async () => {
    let appels = 0;
    const r = await executerImportCsv('Client\nA\nB\nC\nD\nE', {
      module: ventes,
      taille: 2,
      enregistrerLot: async (lot) => {
        if (++appels === 2) throw new Error('disque plein');
        return lot.length;
      },
    });
    expect(r).toMatchObject({ etat: 'echec', importees: 2, total: 5 });
    expect(appels).toBe(2);
    expect(messageFinImport(r)).toBe(`${MSG_ILLISIBLE} 2 ligne(s) importée(s) depuis le fichier CSV.`);
    expect(messageFinImport({ ...r, importees: 0 })).toBe(MSG_ILLISIBLE);
  });

  it('yields between slices, never after the last', async () => {
    const etapes: string[] = [];
    await executerImportCsv('Client\nA\nB\nC', {
      module: ventes,
      taille: 2,
      enregistrerLot: async (lot) => {
        etapes.push(`lot ${lot.length}`);
        return lot.length;
      },
      ceder: async () => {
        etapes.push('pause');
      },
    });
    expect(etapes).toEqual(['lot 2', 'pause', 'lot 1']);
  });
});

describe('export then import through the store', () => {
  beforeEach(baseNeuve);

  const importer = (texte: string, table: string, module = clients, taille = 200) =>
    executerImportCsv(texte, {
      module,
      taille,
      enregistrerLot: async (lot) => (await enregistrerFiches(table, lot, 'awa')).length,
    });
  const champsMetier = (f: Fiche, module = clients) => Object.fromEntries(module.champs.map((c) => [c.cle, f[c.cle]]));

  it('a client whose notes hold ";", a double quote and a line break comes back with the same text', async () => {
    const note = 'Livrer au dépôt; appeler "Maman Awa"\navant 10 h';
    const origine = await enregistrerFiche(
      clients.table,
      {
        code_client: 'CLI-2026-0001',
        nom_complet: 'Boutique Okemba & Fils',
        telephone: '+242 06 123 45 67',
        ville: 'Pointe-Noire',
        segment: 'Revendeur',
        statut: 'Actif',
        notes_client: note,
      },
      'awa',
    );
    const texte = texteExportCsv(clients, [origine]);
    expect(await importer(texte, clients.table)).toMatchObject({ etat: 'fini', importees: 1, total: 1 });
    const table = await lireTable(clients.table);
    expect(table).toHaveLength(2);
    const copie = table.find((f) => f.id !== origine.id)!;
    expect(copie.notes_client).toBe(note);
    expect(champsMetier(copie)).toEqual(champsMetier(origine));
    // The copy exports to the same line.
    expect(texteExportCsv(clients, [copie])).toBe(texte);
  });

  it('importing the same file twice doubles the records, each with its CREATION entry', async () => {
    const texte = texteExportCsv(ventes, [
      { numero: 'VTE-1', client_nom: 'Awa', quantite: 2, prix_unitaire: 12500 },
      { numero: 'VTE-2', client_nom: 'Ben', quantite: 1, prix_unitaire: 3000 },
    ]);
    await importer(texte, ventes.table, ventes);
    await importer(texte, ventes.table, ventes);
    const table = await lireTable(ventes.table);
    expect(table.map((f) => f.numero).sort()).toEqual(['VTE-1', 'VTE-1', 'VTE-2', 'VTE-2']);
    expect(new Set(table.map((f) => f.id)).size).toBe(4);
    expect(table.find((f) => f.numero === 'VTE-1')?.montant_total).toBe(25000);
    const journal = await lireJournal();
    expect(journal.map((e) => e.action)).toEqual(['CREATION', 'CREATION', 'CREATION', 'CREATION']);
    expect(journal.map((e) => e.cible).sort()).toEqual(table.map((f) => `${ventes.table}:${f.id}`).sort());
  });

  it('a store failure mid-import keeps the earlier slices whole and reports their count', async () => {
    const lignes = Array.from({ length: 10 }, (_, i) => `Client ${i};${i}`);
    const texte = ['Client;Quantité', ...lignes].join('\r\n');
    const proto = IDBObjectStore.prototype;
    const ajouterOriginal = proto.add;
    let ajouts = 0;
    // The 7th journal entry fails: in the middle of the second slice of 4.
    proto.add = function (this: IDBObjectStore, ...args: unknown[]) {
      if (this.name === 'journal' && ++ajouts === 7) throw new DOMException('disque plein', 'QuotaExceededError');
      return ajouterOriginal.apply(this, args as Parameters<IDBObjectStore['add']>);
    };
    let r;
    try {
      r = await importer(texte, ventes.table, ventes, 4);
    } finally {
      proto.add = ajouterOriginal;
    }
    expect(r).toMatchObject({ etat: 'echec', importees: 4, total: 10 });
    const table = await lireTable(ventes.table);
    expect(table.map((f) => f.client_nom).sort()).toEqual(['Client 0', 'Client 1', 'Client 2', 'Client 3']);
    const journal = await lireJournal();
    expect(journal).toHaveLength(4);
    expect(journal.map((e) => e.cible).sort()).toEqual(table.map((f) => `${ventes.table}:${f.id}`).sort());
    expect(await verifierJournal()).toEqual({ intact: true, total: 4 });
  });
});
