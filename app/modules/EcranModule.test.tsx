// @vitest-environment jsdom
// The module screen against the store: what repeated presses and other writers do.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { lireCle } from '../donnees/base';
import { moduleParId } from '../donnees/catalogue';
import { appliquerChangementEquipe, enregistrerFiche, lireTable, supprimerFiches } from '../donnees/fiches';
import type { EntreeConflit } from '../donnees/conflits';
import { lireJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import { fermerApercu } from '../documents/visionneuse';
import { oublierCopies } from '../donnees/cacheTables';
import { oublierContextesListe } from './liste';
import { EcranModule } from './EcranModule';

const clients = moduleParId('module2');

beforeAll(() => {
  window.scrollTo = () => {};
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
  oublierContextesListe();
  recomptages = 0;
  localStorage.clear();
});
afterEach(cleanup);

let recomptages = 0;
const ecran = () =>
  render(
    <ContexteCoquille.Provider
      value={coquilleFactice({
        donneesModifiees: () => {
          recomptages++;
        },
      })}
    >
      <EcranModule module={clients} />
    </ContexteCoquille.Provider>,
  );
const lectureFinie = () => waitFor(() => expect(document.querySelector('[data-lecture="finie"]')).not.toBeNull());
const journal = async (action: string) => (await lireJournal()).filter((e) => e.action === action);

describe('module screen', () => {
  it('two quick presses on "Enregistrer" make one record and one journal entry', async () => {
    ecran();
    await lectureFinie();
    fireEvent.click(screen.getByRole('button', { name: 'Ajouter Clients et répertoire' }));
    fireEvent.change(document.querySelector('#nom_complet')!, { target: { value: 'Awa Diop' } });
    const bouton = screen.getByRole('button', { name: 'Enregistrer' });
    await act(async () => {
      fireEvent.click(bouton);
      fireEvent.click(bouton);
    });
    // The save ends when the form closes; a second write started by the second press would be
    // committed by then (its transaction queued behind the first one's on the same stores).
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Enregistrer' })).toBeNull());
    await waitFor(async () => expect(await journal('CREATION')).toHaveLength(1));
    expect((await lireTable(clients.table)).map((f) => f.nom_complet)).toEqual(['Awa Diop']);
    expect(await journal('CREATION')).toHaveLength(1);
    // The shell recounts the menus after the write.
    expect(recomptages).toBeGreaterThan(0);
  });

  it('a deletion confirmed twice is journalled once', async () => {
    await enregistrerFiche(clients.table, { nom_complet: 'A' }, 'p');
    await enregistrerFiche(clients.table, { nom_complet: 'B' }, 'p');
    ecran();
    await lectureFinie();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Tout sélectionner' }));
    fireEvent.click(screen.getByRole('button', { name: 'Supprimer (2)' }));
    const confirmer = screen.getByRole('button', { name: 'Confirmer la suppression' });
    await act(async () => {
      fireEvent.click(confirmer);
      fireEvent.click(confirmer);
    });
    // The deletion ends when its confirmation closes.
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Confirmer la suppression' })).toBeNull());
    await waitFor(async () => expect(await lireTable(clients.table)).toEqual([]));
    expect((await journal('SUPPRESSION_GROUPEE')).map((e) => e.details)).toEqual(['nb=2']);
    expect(recomptages).toBeGreaterThan(0);
  });

  it('a search that matches nothing says so, and "Effacer les filtres" brings the rows back', async () => {
    await enregistrerFiche(clients.table, { nom_complet: 'Établissements Mabiala' }, 'p');
    ecran();
    await lectureFinie();
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'zzz introuvable' } });
    await waitFor(() =>
      expect(screen.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeTruthy(),
    );
    fireEvent.click(screen.getByRole('button', { name: 'Effacer les filtres' }));
    await waitFor(() => expect(screen.getByText('Établissements Mabiala')).toBeTruthy());
    expect((screen.getByRole('searchbox') as HTMLInputElement).value).toBe('');
  });

  it('"Enregistrer" in the unsaved-changes dialog saves the form', async () => {
    ecran();
    await lectureFinie();
    fireEvent.click(screen.getByRole('button', { name: 'Ajouter Clients et répertoire' }));
    fireEvent.change(document.querySelector('#nom_complet')!, { target: { value: 'Binta Sow' } });
    fireEvent.click(screen.getAllByRole('button', { name: 'Annuler' }).at(-1)!);
    const dialogue = await screen.findByRole('dialog', { name: 'Modifications non enregistrées' });
    await act(async () => {
      fireEvent.click(within(dialogue).getByRole('button', { name: 'Enregistrer' }));
    });
    await waitFor(async () =>
      expect((await lireTable(clients.table)).map((f) => f.nom_complet)).toEqual(['Binta Sow']),
    );
  });

  it('the selection document lists the selected rows shown and counts every selected record', async () => {
    await enregistrerFiche(clients.table, { nom_complet: 'Awa Diop' }, 'p');
    await enregistrerFiche(clients.table, { nom_complet: 'Binta Sow' }, 'p');
    ecran();
    await lectureFinie();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Tout sélectionner' }));
    // A search hides one selected record; the selection keeps it.
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'binta' } });
    await waitFor(() => expect(screen.queryByText('Awa Diop')).toBeNull());
    fireEvent.click(screen.getByRole('button', { name: 'PDF / Imprimer la sélection (2)' }));
    const visionneuse = await screen.findByRole('dialog', {
      name: 'Visualiseur PDF A4 : Clients et répertoire — Sélection (2)',
    });
    await waitFor(() => expect(within(visionneuse).getAllByText('Binta Sow').length).toBeGreaterThan(0));
    expect(within(visionneuse).queryByText('Awa Diop')).toBeNull();
    fermerApercu();
  });

  it('a sheet opened from the held copy shows, and edits, the record as another tab left it', async () => {
    const f = await enregistrerFiche(clients.table, { nom_complet: 'Awa Diop', telephone: '111', ville: 'Dakar' }, 'p');
    const premier = ecran();
    await waitFor(() => expect(screen.getByText('Awa Diop')).toBeTruthy());
    premier.unmount();
    await enregistrerFiche(clients.table, { id: f.id, telephone: '999' }, 'autre-onglet');
    ecran();
    fireEvent.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    await lectureFinie();
    await waitFor(() => expect(document.body.textContent).toContain('999'));
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    fireEvent.change(document.querySelector('#ville')!, { target: { value: 'Thiès' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    });
    await waitFor(async () =>
      expect((await lireCle<Record<string, unknown>>(clients.table, f.id))?.ville).toBe('Thiès'),
    );
    expect((await lireCle<Record<string, unknown>>(clients.table, f.id))?.telephone).toBe('999');
  });

  it("follows a collaborator's changes while open: rows, selection, an open sheet, an open form's values", async () => {
    const a = await enregistrerFiche(clients.table, { nom_complet: 'Awa Diop', ville: 'Dakar' }, 'p');
    const b = await enregistrerFiche(clients.table, { nom_complet: 'Binta Sow' }, 'p');
    ecran();
    await lectureFinie();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Tout sélectionner' }));
    // Changes applied by the team cycle, outside the screen: a creation, an edit, a deletion.
    await appliquerChangementEquipe(clients.table, { id: 'c-tel', op_uuid: 'o1', nom_complet: 'Coumba Fall' }, 'awa', {
      base: undefined,
    });
    await appliquerChangementEquipe(clients.table, { id: a.id, op_uuid: 'o2', ville: 'Thiès' }, 'awa', { base: 1 });
    await waitFor(() => expect(screen.getByText('Coumba Fall')).toBeTruthy());
    await act(() => supprimerFiches(clients.table, [b.id], 'awa'));
    await waitFor(() => expect(screen.queryByText('Binta Sow')).toBeNull());
    // The selection stays what the owner chose (the deleted record aside, counted as chosen).
    expect(screen.getByRole('button', { name: /^Supprimer \(2\)$/ })).toBeTruthy();
    // An open sheet follows; an open form keeps what is typed and says the record changed.
    fireEvent.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    await waitFor(() => expect(document.body.textContent).toContain('Thiès'));
    await appliquerChangementEquipe(clients.table, { id: a.id, op_uuid: 'o3', telephone: '777' }, 'awa', { base: 2 });
    await waitFor(() => expect(document.body.textContent).toContain('777'));
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    fireEvent.change(document.querySelector('#ville')!, { target: { value: 'Saint-Louis' } });
    await appliquerChangementEquipe(clients.table, { id: a.id, op_uuid: 'o4', telephone: '888' }, 'awa', { base: 3 });
    await waitFor(() =>
      expect(document.body.textContent).toContain("Cette fiche vient d'être modifiée sur un autre appareil"),
    );
    expect((document.querySelector('#ville') as HTMLInputElement).value).toBe('Saint-Louis');
  });

  it("saving a form opened before a collaborator's change hands both versions to the conflict dialog", async () => {
    const a = await enregistrerFiche(clients.table, { nom_complet: 'Awa Diop', ville: 'Dakar' }, 'p');
    const conflits: EntreeConflit[] = [];
    render(
      <ContexteCoquille.Provider value={coquilleFactice({ ajouterConflits: (e) => void conflits.push(...e) })}>
        <EcranModule module={clients} />
      </ContexteCoquille.Provider>,
    );
    await lectureFinie();
    fireEvent.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    fireEvent.change(document.querySelector('#ville')!, { target: { value: 'Bureau' } });
    await appliquerChangementEquipe(clients.table, { id: a.id, op_uuid: 'o2', ville: 'Téléphone' }, 'awa', { base: 1 });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Mettre à jour' }));
    });
    await waitFor(() => expect(conflits).toHaveLength(1));
    expect(conflits[0]).toMatchObject({ id: a.id, local: { ville: 'Bureau' }, distant: { ville: 'Téléphone' } });
    expect((await lireCle<Record<string, unknown>>(clients.table, a.id))?.ville).toBe('Téléphone');
    expect(screen.queryByText('Modifications enregistrées.')).toBeNull();
  });
});
