// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { LIGNE_ENTETE, lirePreferencesAlignement } from './alignement';
import {
  BarreAlignement,
  BoutonAlignement,
  useModeAlignement,
  type CibleAlignement,
  type ModeAlignement,
} from './ModeAlignement';
import { construireDocument } from './modele';
import { documentHtml } from './html';
import { definitionPdf } from './pdfDefinition';

const ventes = moduleParId('module1');
let mode: ModeAlignement;

function Essai() {
  mode = useModeAlignement(ventes);
  return (
    <div>
      <BoutonAlignement mode={mode} />
      <BarreAlignement module={ventes} mode={mode} />
      <table>
        <tbody>
          <tr>
            <td data-testid="cellule" style={mode.styleCellule('v1', 'client_nom')}>
              x
            </td>
          </tr>
        </tbody>
      </table>
    </div>
  );
}

const cibler = (c: CibleAlignement) => act(() => mode.cibler(c));
const bouton = (groupe: string, nom: string) =>
  within(screen.getByRole('group', { name: groupe })).getByRole('button', { name: nom }) as HTMLButtonElement;

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('cell alignment mode', () => {
  it('waits for a target, then right-aligns a whole column from its heading everywhere', () => {
    render(<Essai />);
    fireEvent.click(screen.getByRole('button', { name: 'Alignement' }));
    const barre = screen.getByRole('toolbar', { name: 'Alignement et espacement des cellules du tableau' });
    expect(barre.textContent).toContain('Cliquez sur une cellule du tableau');
    expect(bouton('Horizontal', 'Droite').disabled).toBe(true);
    expect(bouton('Horizontal', 'Gauche').getAttribute('aria-pressed')).toBe('true');

    cibler({ idLigne: LIGNE_ENTETE, cle: 'client_nom' });
    expect(barre.textContent).toContain('En-tête · Client');
    expect(bouton('Portée', 'Colonne').getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(bouton('Horizontal', 'Droite'));
    expect(lirePreferencesAlignement('module1').colonnes.client_nom).toEqual({ h: 'right' });
    expect(screen.getByTestId('cellule').style.textAlign).toBe('right');

    const doc = construireDocument(
      [{ id: 'v1', client_nom: 'Awa' }],
      't',
      'portrait',
      'liste',
      ventes,
      'FCFA',
      STRUCTURE_DEFAUT,
      lirePreferencesAlignement('module1'),
    );
    expect(doc.alignements[2]).toBe('right');
    expect(documentHtml(doc)).toContain(
      '<td style="text-align:right;vertical-align:middle;padding:10px 12px">Awa</td>',
    );
    const tableau = definitionPdf(doc).content.find(
      (n: { table?: { headerRows?: number } }) => n.table?.headerRows === 1,
    );
    expect(tableau.table.body[1][2].alignment).toBe('right');

    fireEvent.click(screen.getByRole('button', { name: 'Réinitialiser' }));
    expect(lirePreferencesAlignement('module1')).toEqual({ densiteGlobale: 'normal', colonnes: {}, cellules: {} });
    expect(screen.getByTestId('cellule').style.textAlign).toBe('left');
  });

  it('changes one cell only with the cell scope, and the table margins without a target', () => {
    render(<Essai />);
    fireEvent.click(screen.getByRole('button', { name: 'Alignement' }));
    fireEvent.click(bouton('Marges', 'Confort'));
    expect(lirePreferencesAlignement('module1').densiteGlobale).toBe('confort');
    expect(screen.getByTestId('cellule').style.padding).toBe('14px 16px');
    cibler({ idLigne: 'v1', cle: 'client_nom', numero: 4 });
    expect(screen.getByRole('toolbar').textContent).toContain('Ligne 4 · Client');
    fireEvent.click(bouton('Vertical', 'Bas'));
    fireEvent.click(bouton('Marges', 'Compact'));
    expect(lirePreferencesAlignement('module1').cellules).toEqual({
      'v1::client_nom': { v: 'bottom', pad: 'compact' },
    });
    expect(bouton('Vertical', 'Bas').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByTestId('cellule').style.verticalAlign).toBe('bottom');
    expect(screen.getByTestId('cellule').style.padding).toBe('6px 9px');
  });
});
