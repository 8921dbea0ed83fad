// @vitest-environment jsdom
// A sales record that holds values no form makes (an object whose toString is not a
// function), as a record from outside stored before the checks existed: the sales
// screen still shows its list, the record's sheet opens, and the record can be deleted.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { LimiteErreur } from '../commun/ui/LimiteErreur';
import { ContexteCoquille } from '../coquille/contexte';
import { coquilleFactice } from '../coquille/test-outils';
import { requete, transaction } from '../donnees/base';
import { oublierCopies } from '../donnees/cacheTables';
import { moduleParId } from '../donnees/catalogue';
import { lireTable } from '../donnees/fiches';
import { baseNeuve } from '../donnees/test-outils';
import { EcranModule } from './EcranModule';
import { oublierContextesListe } from './liste';

const ventes = moduleParId('module1');
const HOSTILE = { toString: 1 };

beforeAll(() => {
  window.scrollTo = () => {};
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
  localStorage.clear();
});
afterEach(cleanup);

const fiche = {
  id: 'hostile-1',
  numero: 'VTE-2026-6992',
  client_nom: HOSTILE,
  montant_total: HOSTILE,
  statut: HOSTILE,
  date_vente: HOSTILE,
  modifie_le: HOSTILE,
  version_enregistrement: 1,
};

let retours = 0;
async function ecran() {
  await transaction([ventes.table], 'readwrite', async (tx) => {
    await requete(tx.objectStore(ventes.table).put(fiche));
  });
  retours = 0;
  render(
    <ContexteCoquille.Provider value={coquilleFactice()}>
      <LimiteErreur retourAccueil={() => retours++}>
        <EcranModule module={ventes} />
      </LimiteErreur>
    </ContexteCoquille.Provider>,
  );
  await waitFor(() => expect(document.querySelector('[data-lecture="finie"]')).not.toBeNull());
}

describe('a stored record holding hostile values', () => {
  it('leaves the sales screen drawn and lets the owner delete the record', async () => {
    await ecran();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getAllByText('VTE-2026-6992').length).toBeGreaterThan(0);

    fireEvent.click(screen.getByRole('checkbox', { name: 'Tout sélectionner' }));
    fireEvent.click(screen.getByRole('button', { name: 'Supprimer (1)' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Confirmer la suppression' }));
    });
    await waitFor(async () => expect(await lireTable(ventes.table)).toEqual([]));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(retours).toBe(0);
  });

  it('opens its sheet and its form without failing', async () => {
    await ecran();
    fireEvent.click(screen.getAllByRole('button', { name: 'Ouvrir' })[0]);
    await waitFor(() => expect(document.querySelector('[data-vue="fiche"]')).not.toBeNull());
    expect(document.body.textContent).toContain('VTE-2026-6992');
    fireEvent.click(screen.getByRole('button', { name: 'Modifier' }));
    await waitFor(() => expect(document.querySelector('#client_nom')).not.toBeNull());
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
