// @vitest-environment jsdom
// Every way the owner's data change reaches the team devices at once: the pull cycle
// hears the store's own write signal, whatever feature wrote.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { effacerExemples, enregistrerFiche, genererExemples, lireTable } from '../donnees/fiches';
import { fusionnerIdentite } from '../donnees/identite';
import { verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import type { Fiche } from '../donnees/types';
import { moduleParTable } from '../donnees/catalogue';
import { creerEquipe, type Equipe } from '../equipe/equipe';
import { lireEtat, lireTirage } from '../equipe/serveurWifi';
import { enregistrer } from '../modules/canal';
import { executerImportCsv } from '../modules/csv';
import { enregistreurLot } from '../modules/useCsvModule';
import { restaurerSauvegarde } from '../sauvegarde/sauvegarde';
import { importerPaquet } from '../synchro/paquet';
import { resoudreConflitPaquet } from '../synchro/resolution';

const T = 'ventes_factures';
const ecriture = { table: T, utilisateur: 'proprietaire', formation: false, secondaire: false };
let poussees: string[];
let equipe: Equipe;

beforeEach(async () => {
  await baseNeuve();
  poussees = [];
  equipe = creerEquipe({
    serveur: {
      tirer: async () => lireTirage({ mutations: [] }),
      confirmer: async () => {},
      majSnapshot: async (t) => void poussees.push(t),
      etat: async () => lireEtat({ actif: true }),
    },
    repeter: () => () => {},
    hote: () => true,
  });
  await equipe.brancher({
    recompter: async () => {},
    rechargerComptes: async () => {},
    identite: () => fusionnerIdentite(null),
  });
  await equipe.tirerMutations();
});
afterEach(() => equipe.debrancher());

/** Runs a write the way its screen does, then waits for the cycle it started: answers the rows pushed. */
async function pousseeApres(ecrire: () => Promise<unknown>): Promise<Fiche[]> {
  const avant = poussees.length;
  await ecrire();
  // Joining the cycle the write started (if any) waits for its end; none started means none pushed.
  await equipe.tirerMutations();
  expect(poussees.length).toBeGreaterThan(avant);
  return JSON.parse(poussees.at(-1)!).tables[T] as Fiche[];
}

describe('every write path pushes a fresh snapshot', () => {
  it.each([
    [
      'a backup restore',
      () =>
        restaurerSauvegarde({ [T]: [{ id: 'r1', numero: 'RESTAUREE', version_enregistrement: 4 }] }, 'proprietaire'),
      ['r1'],
    ],
    [
      'a sync package import',
      () =>
        importerPaquet(
          JSON.stringify({
            version_format: 1,
            tables: { [T]: [{ id: 'p1', numero: 'PAQUET', version_enregistrement: 1 }] },
            tombstones: [],
          }),
          'proprietaire',
        ),
      ['p1'],
    ],
    ['generating samples', () => genererExemples('proprietaire'), ['ex-module1-1', 'ex-module1-2', 'ex-module1-3']],
    [
      'a CSV import',
      () =>
        executerImportCsv('numero;client_nom\nCSV-1;Awa\n', {
          module: moduleParTable(T)!,
          enregistrerLot: async (l) => (await enregistreurLot(ecriture)(l)).length,
        }),
      null,
    ],
    ['a save of a module screen', () => enregistrer(ecriture, { id: 'f1', numero: 'FORM' }, null), ['f1']],
  ] as const)('%s', async (_nom, ecrire, ids) => {
    const lignes = await pousseeApres(ecrire);
    if (ids) expect(lignes.map((f) => f.id).sort()).toEqual([...ids].sort());
    else expect(lignes.map((f) => f.numero)).toEqual(['CSV-1']);
  });

  it('erasing samples and resolving a conflict', async () => {
    await genererExemples('proprietaire');
    await enregistrerFiche(T, { id: 'c1', numero: 'ICI' }, 'proprietaire');
    await equipe.tirerMutations();
    let lignes = await pousseeApres(() => effacerExemples('proprietaire'));
    expect(lignes.map((f) => f.id)).toEqual(['c1']);
    const [local] = await lireTable(T);
    lignes = await pousseeApres(() =>
      resoudreConflitPaquet(
        { table: T, id: 'c1', local, distant: { ...local, numero: 'AILLEURS' }, source: 'paquet' },
        'distant',
        'proprietaire',
      ),
    );
    expect(lignes).toEqual([expect.objectContaining({ id: 'c1', numero: 'AILLEURS', version_enregistrement: 2 })]);
    expect((await verifierJournal()).intact).toBe(true);
  });
});

describe("the owner's conflict with a collaborator", () => {
  it("keeping the form's version writes it one version above both", async () => {
    const cree = await enregistrer(ecriture, { id: 'v1', numero: 'V', note: 'avant' }, null);
    expect(cree.ok).toBe(true);
    await enregistrerFiche(T, { id: 'v1', op_uuid: 'op-tel', note: 'téléphone' }, 'awa');
    const r = await enregistrer(ecriture, { id: 'v1', numero: 'V', note: 'bureau' }, 1);
    expect(r.conflit).toBe(true);
    const lignes = await pousseeApres(() => resoudreConflitPaquet(r.entreeConflit!, 'local', 'proprietaire'));
    expect(lignes).toEqual([expect.objectContaining({ id: 'v1', note: 'bureau', version_enregistrement: 3 })]);
  });
});
