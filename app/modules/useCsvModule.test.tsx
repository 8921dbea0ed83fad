// @vitest-environment jsdom
// The list's CSV tools against the store: who may import, where the lines go, what the
// information bar says, and the screens' copy of the table after an import.
import { act, cleanup, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import { copieTable, oublierCopies, relireTable } from '../donnees/cacheTables';
import { moduleParId } from '../donnees/catalogue';
import { enregistrerFiche, lireTable } from '../donnees/fiches';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { definirEnvoyerModification, type ContexteEcriture } from './canal';
import {
  MSG_LECTEUR_IMPORT,
  MSG_TROP_GROS,
  MSG_WINDOWS_1252,
  TAILLE_MAX_CSV,
  messageColonnesInconnues,
  texteExportCsv,
} from './csv';
import type { RequeteEcriture } from './formulaire';
import { enregistreurLot, useCsvModule } from './useCsvModule';
import { EcranModule } from './EcranModule';
import { oublierContextesListe } from './liste';

const enregistrerOctets = vi.hoisted(() =>
  vi.fn(async (nom: string, _type: string, _contenu: { octets: Uint8Array }) => ({
    ok: true,
    chemin: `/Documents/${nom}`,
    message: `Fichier enregistré dans : /Documents/${nom}`,
  })),
);
vi.mock('../documents/operations', () => ({ enregistrerOctets }));

const ventes = moduleParId('module1');
const T = ventes.table;
const principal: ContexteEcriture = { table: T, utilisateur: 'awa', formation: false, secondaire: false };

beforeAll(() => {
  // jsdom has no modal dialogs.
  HTMLDialogElement.prototype.showModal ??= function (this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close ??= function (this: HTMLDialogElement) {
    this.removeAttribute('open');
  };
});

beforeEach(async () => {
  await baseNeuve();
  oublierCopies();
  enregistrerOctets.mockClear();
});
afterEach(() => {
  definirEnvoyerModification(null);
  cleanup();
});

/** A chosen file; `lu` tells whether its bytes were asked for. */
function fichier(contenu: string | Uint8Array) {
  const octets = typeof contenu === 'string' ? new TextEncoder().encode(contenu) : contenu;
  const lecture = vi.fn(async () => octets.slice().buffer);
  return { blob: { arrayBuffer: lecture } as unknown as Blob, lu: () => lecture.mock.calls.length > 0 };
}

function outils(o: { ecriture?: Partial<ContexteEcriture>; peutEcrire?: boolean; existantes?: Fiche[] } = {}) {
  const messages: string[] = [];
  const importees: Fiche[] = [];
  let notices = 0;
  const coquille = coquilleFactice({
    donneesModifiees: () => {
      notices++;
    },
  });
  const wrapper = ({ children }: { children: ReactNode }) => (
    <ContexteCoquille.Provider value={coquille}>{children}</ContexteCoquille.Provider>
  );
  const { result } = renderHook(
    () =>
      useCsvModule({
        module: ventes,
        ecriture: { ...principal, ...o.ecriture },
        peutEcrire: o.peutEcrire ?? true,
        informer: (m) => messages.push(m),
        surImportees: (f) => importees.push(f),
        existantes: () => o.existantes ?? [],
      }),
    { wrapper },
  );
  const importer = (f: Blob) => act(() => result.current.importer(f));
  return { result, messages, importees, notices: () => notices, importer };
}

const FICHIER = 'Numéro de vente;Client;QUANTITÉ;prix_unitaire\r\nVTE-1;Awa;2;12 500\r\nVTE-2;Ben;1;3 000 FCFA\r\n';

describe('import', () => {
  it('a reader is refused and the file is not even read', async () => {
    const o = outils({ peutEcrire: false });
    const f = fichier(FICHIER);
    await o.importer(f.blob);
    expect(o.messages).toEqual([MSG_LECTEUR_IMPORT]);
    expect(f.lu()).toBe(false);
    expect(await lireTable(T)).toEqual([]);
  });

  it('saves every line with its journal entry, then tells the list and the shell', async () => {
    const o = outils();
    await o.importer(fichier(FICHIER).blob);
    const table = await lireTable(T);
    expect(table.map((f) => [f.numero, f.client_nom, f.quantite, f.prix_unitaire, f.montant_total]).sort()).toEqual([
      ['VTE-1', 'Awa', 2, 12500, 25000],
      ['VTE-2', 'Ben', 1, 3000, 3000],
    ]);
    expect(o.messages.at(-1)).toBe('2 ligne(s) importée(s) depuis le fichier CSV.');
    expect(o.messages[0]).toBe('Import CSV en cours : 0 / 2 ligne(s)…');
    expect(o.importees).toHaveLength(1);
    expect(table.map((f) => f.id)).toContain(o.importees[0].id);
    expect(o.notices()).toBe(1);
    expect((await lireJournal()).map((e) => e.action)).toEqual(['CREATION', 'CREATION']);
    expect(o.result.current.importEnCours).toBe(false);
  });

  it('in training mode the lines become training records, without journal entries', async () => {
    const o = outils({ ecriture: { formation: true } });
    await o.importer(fichier(FICHIER).blob);
    const table = await lireTable(T);
    expect(table).toHaveLength(2);
    expect(table.every((f) => f.est_formation === true && f.est_exemple === false)).toBe(true);
    expect(await lireJournal()).toEqual([]);
  });

  it('a file past the size limit is not even read', async () => {
    const o = outils();
    const f = fichier('Client\nAwa');
    Object.defineProperty(f.blob, 'size', { value: TAILLE_MAX_CSV + 1 });
    await o.importer(f.blob);
    expect(o.messages).toEqual([MSG_TROP_GROS]);
    expect(f.lu()).toBe(false);
  });

  it('a Windows-1252 file is imported with its accents, and the message says how it was read', async () => {
    const o = outils();
    // "Client;Quantité\nÉlise Mbemba;2\n" as a French spreadsheet saves it.
    const texte = 'Client;Quantité\nÉlise Mbemba;2\n';
    const octets = Uint8Array.from(texte, (c) => c.charCodeAt(0));
    await o.importer(fichier(octets).blob);
    expect((await lireTable(T)).map((f) => [f.client_nom, f.quantite])).toEqual([['Élise Mbemba', 2]]);
    expect(o.messages.at(-1)).toBe(`1 ligne(s) importée(s) depuis le fichier CSV. ${MSG_WINDOWS_1252}`);
  });

  it('a file that repeats the records asks first; declining imports nothing', async () => {
    await enregistrerFiche(T, { numero: 'VTE-1', client_nom: 'Awa', quantite: 2, prix_unitaire: 12500 }, 'awa');
    await enregistrerFiche(T, { numero: 'VTE-2', client_nom: 'Ben', quantite: 1, prix_unitaire: 3000 }, 'awa');
    const o = outils({ existantes: await lireTable(T) });
    let fin: Promise<void> | undefined;
    act(() => {
      fin = o.result.current.importer(fichier(FICHIER).blob);
    });
    await waitFor(() => expect(o.result.current.confirmation).not.toBeNull());
    expect(o.result.current.confirmation).toMatchObject({ doublons: 2, total: 2 });
    await act(async () => {
      o.result.current.confirmation?.repondre(false);
      await fin;
    });
    expect(await lireTable(T)).toHaveLength(2);
    expect(o.messages.at(-1)).toBe('Import CSV annulé : aucune ligne importée.');
    expect(o.result.current.importEnCours).toBe(false);
  });

  it('good lines are imported, a refused line is reported with its line number', async () => {
    const o = outils();
    await o.importer(fichier('Client;Quantité;Date\nAwa;2;20/11/2026\nBen;abc;20/11/2026\nCé;1;abc\n').blob);
    expect((await lireTable(T)).map((f) => f.client_nom)).toEqual(['Awa']);
    expect(o.messages.at(-1)).toBe(
      "1 ligne(s) importée(s) depuis le fichier CSV. 2 ligne(s) refusée(s) — ligne 3 : « abc » n'est pas un nombre (Quantité) ; ligne 4 : date « abc » illisible (Date), JJ/MM/AAAA attendu.",
    );
  });

  it.each([
    [
      'a bank export whose headings match nothing',
      'Date opération;Libellé;Montant\n01/02/2026;Virement;12 000\n',
      messageColonnesInconnues(ventes) + ' Colonnes ignorées : Date opération, Libellé, Montant.',
    ],
    ['a heading line only', 'Client;Quantité\r\n', 'Le fichier CSV ne contient aucune donnée à importer.'],
  ])('%s: nothing saved, one message', async (_nom, contenu, message) => {
    const o = outils();
    await o.importer(fichier(contenu).blob);
    expect(o.messages).toEqual([message]);
    expect(await lireTable(T)).toEqual([]);
    expect(o.notices()).toBe(0);
  });

  it('on a team device each line goes to the principal on its own; refused lines are skipped', async () => {
    const envoyes: RequeteEcriture[] = [];
    definirEnvoyerModification(async (q) => {
      envoyes.push(q);
      if (q.record?.client_nom === 'Ben') return { ok: false, message: 'Session révoquée.' };
      if (q.record?.client_nom === 'Cé') throw new Error('réseau coupé');
      return { ok: true };
    });
    const o = outils({ ecriture: { secondaire: true } });
    await o.importer(fichier('Client\nAwa\nBen\nCé\nDia\n').blob);
    expect(envoyes.map((q) => [q.type, q.record?.client_nom, q.base_version])).toEqual([
      ['upsert', 'Awa', undefined],
      ['upsert', 'Ben', undefined],
      ['upsert', 'Cé', undefined],
      ['upsert', 'Dia', undefined],
    ]);
    expect(o.messages.at(-1)).toBe('2 ligne(s) importée(s) depuis le fichier CSV.');
    expect(await lireTable(T)).toEqual([]);
  });

  it('a read of the table begun before the import does not bring the old table back', async () => {
    await enregistrerFiche(T, { numero: 'VTE-0' }, 'awa');
    await relireTable(T);
    const lecture = relireTable(T);
    await enregistreurLot(principal)([{ numero: 'VTE-1' }, { numero: 'VTE-2' }]);
    await lecture;
    expect(
      copieTable(T)
        ?.map((f) => f.numero)
        .sort(),
    ).toEqual(['VTE-0', 'VTE-1', 'VTE-2']);
    expect(await verifierJournal()).toEqual({ intact: true, total: 3 });
  });
});

describe('export', () => {
  it('saves the rows given, in their order, as UTF-8 CSV and names the place', async () => {
    const o = outils();
    const rows = [
      { id: '2', numero: 'VTE-2', observations: 'a;"b"\nc' },
      { id: '1', numero: 'VTE-1' },
    ] as Fiche[];
    await act(() => o.result.current.exporter(rows));
    expect(enregistrerOctets).toHaveBeenCalledTimes(1);
    const [nom, type, { octets }] = enregistrerOctets.mock.calls[0];
    expect(nom).toMatch(/^module1-\d\d-\d\d-\d{4}\.csv$/);
    expect(type).toBe('text/csv;charset=utf-8');
    expect([...octets.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(new TextDecoder('utf-8', { ignoreBOM: true }).decode(octets)).toBe(texteExportCsv(ventes, rows));
    expect(o.messages).toEqual([`2 ligne(s) CSV exportée(s). Fichier enregistré dans : /Documents/${nom}`]);
  });

  it('a failed save shows its own message only; no rows, nothing happens', async () => {
    const o = outils();
    enregistrerOctets.mockResolvedValueOnce({
      ok: false,
      message: "Échec d'enregistrement Windows : disque plein",
    } as never);
    await act(() => o.result.current.exporter([{ id: '1' }]));
    await act(() => o.result.current.exporter([]));
    expect(enregistrerOctets).toHaveBeenCalledTimes(1);
    expect(o.messages).toEqual(["Échec d'enregistrement Windows : disque plein"]);
  });
});

describe('the list tools', () => {
  const ecran = (role: 'proprietaire' | 'lecteur') =>
    render(
      <ContexteCoquille.Provider value={coquilleFactice({ role })}>
        <EcranModule module={ventes} />
      </ContexteCoquille.Provider>,
    );
  const selecteur = () => document.querySelector<HTMLInputElement>('input[type="file"]');

  it('come first, "Importer CSV" for writers only; the picker takes CSV files and is reset after each choice', async () => {
    oublierContextesListe();
    window.scrollTo = () => {};
    const { unmount } = ecran('lecteur');
    await waitFor(() => expect(document.querySelector('[data-lecture="finie"]')).not.toBeNull());
    const outilsLecteur = screen.getByRole('group', { name: 'Outils' });
    expect(outilsLecteur.querySelector('button')?.textContent).toBe('CSV');
    expect(screen.queryByRole('button', { name: 'Importer CSV' })).toBeNull();
    expect(selecteur()).toBeNull();
    unmount();

    ecran('proprietaire');
    await waitFor(() => expect(document.querySelector('[data-lecture="finie"]')).not.toBeNull());
    const boutons = [...screen.getByRole('group', { name: 'Outils' }).querySelectorAll('button')].map(
      (b) => b.textContent,
    );
    expect(boutons.slice(0, 2)).toEqual(['Importer CSV', 'CSV']);
    expect(screen.getByRole('button', { name: 'CSV' })).toHaveProperty('disabled', true);
    const entree = selecteur()!;
    expect(entree.accept).toBe('.csv,text/csv');
    // A browser fires no change for the same file chosen again unless the value was emptied.
    let vidages = 0;
    Object.defineProperty(entree, 'value', {
      configurable: true,
      get: () => '',
      set: (v: string) => {
        if (v === '') vidages++;
      },
    });
    for (let fois = 1; fois <= 2; fois++) {
      const f = new File(['Client;Quantité\r\nAwa;2\r\n'], 'ventes.csv', { type: 'text/csv' });
      fireEvent.change(entree, { target: { files: [f] } });
      expect(vidages).toBe(fois);
      if (fois === 2) {
        // The same file again: its line equals an existing record, so the owner is asked first.
        const question = await screen.findByRole('dialog', { name: 'Import CSV déjà fait ?' }, { timeout: 5000 });
        expect(question.textContent).toContain(
          'Ce fichier semble déjà importé : 1 ligne(s) sur 1 sont identiques à des fiches existantes.',
        );
        fireEvent.click(screen.getByRole('button', { name: 'Importer quand même' }));
      }
      await screen.findByText('1 ligne(s) importée(s) depuis le fichier CSV.', undefined, { timeout: 5000 });
      await waitFor(() =>
        expect(screen.getByTestId('compte').textContent).toBe(`${fois} élément${fois > 1 ? 's' : ''}`),
      );
      fireEvent.click(screen.getByRole('button', { name: 'Fermer le message' }));
    }
    expect(screen.getByRole('button', { name: 'CSV' })).toHaveProperty('disabled', false);
    // Two imports and a question through the whole module screen: slow on a loaded machine.
  }, 30000);
});
