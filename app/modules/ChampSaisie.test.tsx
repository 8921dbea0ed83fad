// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import type { Champ } from '../donnees/types';
import { ChampDate, grilleMois } from './ChampDate';
import { ChampSaisie } from './ChampSaisie';
import { presentationChamp } from '../donnees/libelles';
import { MSG_NOMBRE_TROP_LONG } from '../donnees/format';
import { plageVisible } from './TableVirtuelle';

afterEach(cleanup);

function Date_({ initiale = '', obligatoire = false }: { initiale?: string; obligatoire?: boolean }) {
  const [v, setV] = useState(initiale);
  return (
    <>
      <ChampDate
        cle="date_vente"
        libelle="Date de la vente"
        libelleCourt="Date"
        valeur={v}
        obligatoire={obligatoire}
        surChangement={setV}
      />
      <button type="button">Dehors</button>
    </>
  );
}

describe('grilleMois', () => {
  it.each([
    [2026, 10, 6, 30], // November 2026 starts on a Sunday
    [2026, 5, 0, 30], // June 2026 starts on a Monday
    [2024, 1, 3, 29], // February 2024 (leap year) starts on a Thursday
    [2025, 1, 5, 28],
  ])('%i-%i: %i empty cells, %i days', (annee, mois, vides, jours) => {
    expect(grilleMois(annee, mois)).toEqual({ vides, jours });
  });
});

describe('date field', () => {
  it('masks what is typed and checks while typing and on leaving', () => {
    render(<Date_ obligatoire />);
    const saisie = screen.getByLabelText(/^Date/) as HTMLInputElement;
    fireEvent.change(saisie, { target: { value: '2011' } });
    expect(saisie.value).toBe('20/11');
    fireEvent.change(saisie, { target: { value: '2026-11-20' } });
    expect(saisie.value).toBe('20/11/2026');
    fireEvent.change(saisie, { target: { value: '32' } });
    expect(screen.getByRole('alert').textContent).toBe('Le jour doit être compris entre 01 et 31.');
    fireEvent.change(saisie, { target: { value: '' } });
    fireEvent.blur(saisie);
    expect(screen.getByRole('alert').textContent).toBe('La date est obligatoire (format JJ/MM/AAAA).');
    fireEvent.change(saisie, { target: { value: '31042026' } });
    fireEvent.blur(saisie);
    expect(screen.getByRole('alert').textContent).toBe("La date 31/04/2026 n'existe pas dans le calendrier.");
  });

  it('edits the selected month in place and keeps the caret in it', () => {
    render(<Date_ initiale="20/11/2026" />);
    const saisie = screen.getByLabelText(/^Date/) as HTMLInputElement;
    saisie.focus();
    const taper = (touche: string) => {
      const e = new InputEvent('beforeinput', {
        inputType: touche === 'Backspace' ? 'deleteContentBackward' : 'insertText',
        data: touche === 'Backspace' ? null : touche,
        bubbles: true,
        cancelable: true,
      });
      act(() => {
        saisie.dispatchEvent(e);
      });
      return e.defaultPrevented;
    };
    saisie.setSelectionRange(3, 5);
    expect(taper('0')).toBe(true);
    expect(saisie.value).toBe('20/01/2026');
    expect([saisie.selectionStart, saisie.selectionEnd]).toEqual([4, 5]);
    taper('3');
    expect(saisie.value).toBe('20/03/2026');
    expect([saisie.selectionStart, saisie.selectionEnd]).toEqual([5, 5]);
    taper('Backspace');
    expect(saisie.value).toBe('20/0/2026');
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.blur(saisie);
    expect(screen.getByRole('alert').textContent).toBe('Format attendu : JJ/MM/AAAA (ex. 20/11/2026).');
  });

  it('calendar: opens on the current month, Monday first, choosing a day fills the field', () => {
    render(<Date_ initiale="15/02/2024" />);
    fireEvent.click(screen.getByRole('button', { name: 'Ouvrir le calendrier pour Date de la vente' }));
    const calendrier = screen.getByRole('dialog', { name: 'Calendrier : Date de la vente' });
    expect((screen.getByLabelText('Mois') as HTMLSelectElement).value).toBe('1');
    expect((screen.getByLabelText('Année') as HTMLSelectElement).value).toBe('2024');
    expect(Array.from(calendrier.querySelectorAll('[role="columnheader"]')).map((e) => e.textContent)).toEqual([
      'Lu',
      'Ma',
      'Me',
      'Je',
      'Ve',
      'Sa',
      'Di',
    ]);
    expect(screen.getByRole('button', { name: '15 Février 2024' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getAllByRole('button', { name: / Février 2024$/ })).toHaveLength(29);
    fireEvent.click(screen.getByRole('button', { name: '29 Février 2024' }));
    expect((screen.getByLabelText(/^Date/) as HTMLInputElement).value).toBe('29/02/2024');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('ten-year jumps stop at 1920 and 2050; the year list holds 131 years', () => {
    render(<Date_ initiale="01/01/1925" />);
    fireEvent.click(screen.getByRole('button', { name: /^Ouvrir le calendrier/ }));
    const annee = screen.getByLabelText('Année') as HTMLSelectElement;
    expect(annee.options).toHaveLength(131);
    fireEvent.click(screen.getByTitle('Reculer de 10 ans'));
    expect(annee.value).toBe('1920');
    fireEvent.change(annee, { target: { value: '2045' } });
    fireEvent.click(screen.getByTitle('Avancer de 10 ans'));
    expect(annee.value).toBe('2050');
  });

  it('closes on Escape, outside press, "Fermer" and the shell back event; "Aujourd\'hui" sets today', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 13, 10, 0, 0));
    try {
      render(<Date_ />);
      const ouvrir = () => fireEvent.click(screen.getByRole('button', { name: /^Ouvrir le calendrier/ }));
      ouvrir();
      expect((screen.getByLabelText('Mois') as HTMLSelectElement).value).toBe('11');
      fireEvent.keyDown(window, { key: 'Escape' });
      expect(screen.queryByRole('dialog')).toBeNull();
      ouvrir();
      fireEvent.pointerDown(screen.getByRole('button', { name: 'Dehors' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      ouvrir();
      act(() => {
        window.dispatchEvent(new Event('vestra-back-cal'));
      });
      expect(screen.queryByRole('dialog')).toBeNull();
      ouvrir();
      fireEvent.click(screen.getByRole('button', { name: 'Fermer' }));
      expect(screen.queryByRole('dialog')).toBeNull();
      ouvrir();
      fireEvent.click(screen.getByRole('button', { name: "Aujourd'hui" }));
      expect((screen.getByLabelText(/^Date/) as HTMLInputElement).value).toBe('13/12/2026');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('number input', () => {
  function Nombre({ type = 'montant' }: { type?: Champ['type'] }) {
    const [v, setV] = useState<unknown>('');
    const champ: Champ = { cle: 'prix_unitaire', libelle: 'Prix unitaire', type };
    return (
      <>
        <ChampSaisie
          champ={champ}
          presentation={presentationChamp(champ)}
          valeur={v}
          devise="FCFA"
          surChangement={setV}
        />
        <output data-testid="stocke">{JSON.stringify(v)}</output>
      </>
    );
  }
  it('raw digits while focused, grouped digits otherwise; the stored value is a number', () => {
    render(<Nombre />);
    const saisie = screen.getByLabelText(/^Prix unitaire/) as HTMLInputElement;
    fireEvent.focus(saisie);
    fireEvent.change(saisie, { target: { value: '12 500' } });
    expect(saisie.value).toBe('12500');
    expect(screen.getByTestId('stocke').textContent).toBe('12500');
    fireEvent.blur(saisie);
    expect(saisie.value).toBe('12 500');
    fireEvent.focus(saisie);
    fireEvent.change(saisie, { target: { value: '12,5' } });
    expect(screen.getByTestId('stocke').textContent).toBe('125');
    fireEvent.change(saisie, { target: { value: '-' } });
    expect(saisie.value).toBe('-');
    expect(screen.getByTestId('stocke').textContent).toBe('""');
    fireEvent.change(saisie, { target: { value: '-3' } });
    expect(screen.getByTestId('stocke').textContent).toBe('-3');
  });
  it.each<[Champ['type'], string, string]>([
    ['montant', '-05', '-5'],
    ['entier', '-012', '-12'],
  ])('keeps the minus sign of "-0" while typing a %s', (type, suite, stocke) => {
    render(<Nombre type={type} />);
    const saisie = screen.getByLabelText(/^Prix unitaire/) as HTMLInputElement;
    fireEvent.focus(saisie);
    fireEvent.change(saisie, { target: { value: '-0' } });
    expect(saisie.value).toBe('-0');
    fireEvent.change(saisie, { target: { value: suite } });
    expect(screen.getByTestId('stocke').textContent).toBe(stocke);
  });
  it('refuses a number beyond 15 significant digits with a message under the field', () => {
    render(<Nombre type="entier" />);
    const saisie = screen.getByLabelText(/^Prix unitaire/) as HTMLInputElement;
    fireEvent.focus(saisie);
    fireEvent.change(saisie, { target: { value: '999999999999999' } });
    expect(screen.getByTestId('stocke').textContent).toBe('999999999999999');
    fireEvent.change(saisie, { target: { value: '99999999999999999999' } });
    expect(screen.getByTestId('stocke').textContent).toBe('999999999999999');
    expect(saisie.value).toBe('999999999999999');
    expect(saisie.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('alert').textContent).toBe(MSG_NOMBRE_TROP_LONG);
    fireEvent.change(saisie, { target: { value: '99999999999999' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByTestId('stocke').textContent).toBe('99999999999999');
  });
  it('shows the short label with its currency, the placeholder and the hint', () => {
    render(<Nombre />);
    expect(screen.getByText('Prix unitaire (FCFA)')).toBeTruthy();
    expect((screen.getByLabelText(/^Prix unitaire/) as HTMLInputElement).placeholder).toBe('Ex. 25 000');
    expect(screen.getByText('Chiffres uniquement (espaces auto)')).toBeTruthy();
  });
});

describe('rows in view', () => {
  it.each([
    [20000, 50, 400, 0, 800, 0, 20],
    [20000, 50, 400, 400 + 50 * 1000, 800, 988, 1028],
    [20000, 50, 400, 400 + 50 * 19990, 800, 19978, 20000],
    [0, 50, 0, 0, 800, 0, 0],
    [5, 50, 0, 0, 800, 0, 5],
  ])('%i rows, row %ipx, body at %i, scroll %i → rows %i to %i', (n, h, haut, y, fenetre, debut, fin) => {
    expect(plageVisible(n, h, haut, y, fenetre)).toEqual({ debut, fin });
  });
});
